# Shared build settings: warnings, sanitizers, static Windows linking, and the
# header-only third-party libraries the tools use.

set(ORVANTA_VERSION_STRING "${PROJECT_VERSION}")

# The one warnings setting of every target of ours. C++ only: a target's
# resource scripts go to windres, which knows no -W.
function(orvanta_warnings target)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Werror>)
endfunction()

if(ORVANTA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
    # No DLL beyond the system's: libgcc, libstdc++ and winpthread go in statically.
    add_link_options(-static -static-libgcc -static-libstdc++)
    # Keeps only what something uses (the compilers put every function and
    # object in a section of its own, see cmake/mingw-w64-common.cmake). The
    # installer's libraries are fat LTO objects (app/CMakeLists.txt): every
    # other program links their ordinary code, with the linker plugin off,
    # which would read their LTO code as well and find every inline function
    # twice; setup.exe turns it back on.
    add_link_options(-Wl,--gc-sections -fno-use-linker-plugin)
    add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501)
endif()

# The image defences of a shipped Windows program, for a program run from a
# folder that anybody can write to: ASLR with the relocations kept
# (--dynamicbase), DEP (--nxcompat), a 64-bit address space for ASLR to use
# (--high-entropy-va, 64-bit only), no compatibility shims for Terminal
# Server (--tsaware); and the PE checksum, which GNU ld leaves 0, written
# after the last step that changes the file. The 32-bit images have no
# SafeSEH table and neither width a Control Flow Guard table: GNU ld and GCC
# make neither (docs/packages.md, Security). tests/tools/pe_check.py checks
# the result.
function(orvanta_hardened_program target)
    target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe_checksum.py
                $<TARGET_FILE:${target}>
        COMMENT "Writing the PE checksum of ${target}"
        VERBATIM)
endfunction()
if(WIN32)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# CLI11 and toml++ are header-only. Debian puts them in /usr/include, which the
# cross compiler must not search as a whole, so the Windows build copies just
# those two trees next to its binaries.
set(ORVANTA_THIRDPARTY_INCLUDE ${CMAKE_BINARY_DIR}/thirdparty/include)
foreach(header_tree CLI toml++)
    if(EXISTS /usr/include/${header_tree})
        file(COPY /usr/include/${header_tree} DESTINATION ${ORVANTA_THIRDPARTY_INCLUDE})
    endif()
endforeach()
add_library(orvanta_thirdparty INTERFACE)
target_include_directories(orvanta_thirdparty SYSTEM INTERFACE ${ORVANTA_THIRDPARTY_INCLUDE})
target_compile_definitions(orvanta_thirdparty INTERFACE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=1)
