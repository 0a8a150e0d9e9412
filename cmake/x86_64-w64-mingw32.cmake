# Cross build for 64-bit Windows with MinGW-w64, run through 64-bit Wine.
# The shipped installer is the 32-bit build; this twin tests the same code at
# the other width, natively on every machine that runs 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
