# Toolchain for a 64-bit Windows build of the same code, run under 64-bit Wine.
# It lets the Windows code run its tests on machines whose kernel cannot execute
# 32-bit programs (and so cannot run 32-bit Wine).
set(VELDRANE_MINGW_ARCH x86_64)
set(VELDRANE_WINE_LOADER wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
