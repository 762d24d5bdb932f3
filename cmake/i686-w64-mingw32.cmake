# Toolchain for the shipped platform: 32-bit Windows, run under 32-bit Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
set(VELDRANE_MINGW_ARCH i686)
set(VELDRANE_WINE_LOADER wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
