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
