# Shared part of the mingw-w64 toolchain files. The including file sets
# VELDRANE_MINGW_ARCH (i686 or x86_64) and VELDRANE_WINE_LOADER first.
#
# The POSIX thread model compilers are used so that std::mutex and std::thread
# work; the top-level CMakeLists.txt links the Windows binaries statically.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VELDRANE_MINGW_ARCH})
set(VELDRANE_MINGW_TRIPLE ${VELDRANE_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${VELDRANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDRANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDRANE_MINGW_TRIPLE}-windres)

# Headers, libraries and packages come from the mingw-w64 sysroot only, so the
# host's /usr/include never leaks into a Windows build; programs run on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELDRANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the .exe tests under Wine, in a private prefix inside the build
# directory (scripts/lib/wine-run.sh prepares it on first use).
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run.sh
  ${CMAKE_BINARY_DIR}/wineprefix ${VELDRANE_WINE_LOADER})

# LLVM's archiver and linker where they are installed (scripts/test installs
# them with the Windows stages): GNU ar takes some fifteen seconds to index an
# archive of these objects, and GNU ld half a minute or more for each
# statically linked program; LLVM's take a fraction of a second.
#
# The 32-bit build is what ships: its DLL, import library and programs keep
# the toolchain's own GNU ld, and only its test programs link with LLVM's
# (VELDRANE_TEST_LINK_OPTIONS, which tests/CMakeLists.txt applies). The 64-bit
# build ships nothing, so every link of it goes through LLVM's, the test
# programs' included.
find_program(VELDRANE_LLVM_AR llvm-ar)
find_program(VELDRANE_LLVM_RANLIB llvm-ranlib)
if(VELDRANE_LLVM_AR AND VELDRANE_LLVM_RANLIB)
  set(CMAKE_AR ${VELDRANE_LLVM_AR} CACHE FILEPATH "Archiver")
  set(CMAKE_RANLIB ${VELDRANE_LLVM_RANLIB} CACHE FILEPATH "Archive indexer")
endif()
find_program(VELDRANE_LLD ld.lld)
if(VELDRANE_LLD)
  set(VELDRANE_LLD_LINK -B${CMAKE_CURRENT_LIST_DIR}/mingw-lld/)
  if(VELDRANE_MINGW_ARCH STREQUAL "x86_64")
    set(CMAKE_EXE_LINKER_FLAGS_INIT ${VELDRANE_LLD_LINK})
    set(CMAKE_SHARED_LINKER_FLAGS_INIT ${VELDRANE_LLD_LINK})
  else()
    set(VELDRANE_TEST_LINK_OPTIONS ${VELDRANE_LLD_LINK})
  endif()
endif()
