# Cross build for 32-bit Windows with MinGW-w64: the shipped build. Its
# programs run under the 64-bit Wine loader in a win64 prefix, which starts
# them through the prefix's 32-bit half (see mingw-w64-common.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
