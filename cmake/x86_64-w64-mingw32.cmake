# Cross build for 64-bit Windows with MinGW-w64, run through 64-bit Wine.
# The shipped installer is the 32-bit build; this one exists so that the
# Windows code can be tested on machines whose kernel runs no 32-bit
# programs, where 32-bit Wine cannot start.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Debian keeps the 64-bit loader out of PATH; the wine wrapper would pick
# the 32-bit one.
find_program(WINE_EXECUTABLE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT WINE_EXECUTABLE)
    find_program(WINE_EXECUTABLE NAMES wine64 wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE_EXECUTABLE})
set(ORVANTA_WINEARCH win64)
