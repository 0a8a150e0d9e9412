# The part of the MinGW-w64 cross builds that does not depend on the target
# width; the toolchain files set TOOLCHAIN_PREFIX and include this.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# lacks in this compiler generation. Linked statically, it needs no DLL.
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR ${TOOLCHAIN_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TOOLCHAIN_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${TOOLCHAIN_PREFIX}-objcopy CACHE FILEPATH "")

# Every function and object in a section of its own, so that the link
# (--gc-sections, cmake/orvanta.cmake) keeps only what something uses: the
# shipped installer is measured in kilobytes.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")

# The installer runs on one thread. Linked by the win32 thread model's driver
# it gets that model's libstdc++ and unwinder, which need no winpthread; the
# code compiled for the posix model calls no thread function of its own.
find_program(ORVANTA_SINGLE_THREAD_LINKER ${TOOLCHAIN_PREFIX}-g++-win32)

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run through Wine: both widths under the 64-bit loader in a win64
# prefix. A 32-bit program goes to the prefix's 32-bit half (syswow64), run
# by 32-bit Wine natively where the kernel runs 32-bit code, else through
# qemu inside scripts/ns32.sh (scripts/test.sh picks the route). Debian keeps
# the 64-bit loader out of PATH; the wine wrapper would pick the 32-bit one.
find_program(ORVANTA_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT ORVANTA_WINE_LOADER)
    find_program(ORVANTA_WINE_LOADER NAMES wine64 wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_WINE_LOADER})
set(ORVANTA_WINEARCH win64)
