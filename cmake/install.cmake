# What `cmake --install` puts under the prefix, for a host build of the tool:
#   bin/orvanta
#   share/orvanta/setup.exe         the 32-bit installer stub (runs on every Windows)
#   share/orvanta/setup-x64.exe     its 64-bit build
#   share/man/man1/orvanta.1
#   share/doc/orvanta/packages.md   the manifest reference the man page points to
#   share/bash-completion/completions/orvanta
# and `cpack -G DEB` in the build tree makes a Debian package of the same.
# An installed orvanta finds its stub as ../share/orvanta/setup.exe from its
# own folder, so the data folder stays share/.

if(WIN32)
    return()
endif()

# The stubs are Windows programs from the cross builds; a host build installs
# whatever those trees hold at install time.
set(ORVANTA_STUB_32 ${PROJECT_SOURCE_DIR}/build/windows/app/setup.exe
    CACHE FILEPATH "The 32-bit installer stub to install as share/orvanta/setup.exe")
set(ORVANTA_STUB_64 ${PROJECT_SOURCE_DIR}/build/windows64/app/setup.exe
    CACHE FILEPATH "The 64-bit installer stub to install as share/orvanta/setup-x64.exe")

install(TARGETS orvanta RUNTIME DESTINATION bin)
foreach(stub 32 64)
    if(stub STREQUAL "32")
        set(installed_name setup.exe)
        set(preset windows)
    else()
        set(installed_name setup-x64.exe)
        set(preset windows64)
    endif()
    if(NOT EXISTS ${ORVANTA_STUB_${stub}})
        message(STATUS "Installer stub ${ORVANTA_STUB_${stub}} not built yet: "
                       "`cmake --install` leaves out share/orvanta/${installed_name} unless it "
                       "is there by then (cmake --build --preset ${preset}, or set "
                       "ORVANTA_STUB_${stub})")
    endif()
    install(FILES ${ORVANTA_STUB_${stub}} DESTINATION share/orvanta RENAME ${installed_name}
            OPTIONAL)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/orvanta.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/packages.md DESTINATION share/doc/orvanta)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/completion/orvanta.bash
        DESTINATION share/bash-completion/completions RENAME orvanta)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvanta Setup")
set(CPACK_PACKAGE_CONTACT "Orvanta Setup maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "make, list, test and extract Orvanta Setup packages (Windows installers)")
set(CPACK_PACKAGE_DESCRIPTION
    "orvanta packs files into a self-contained Windows installer, SETUP.EXE with volume files \
DISK1.CMP ..., from a TOML manifest, and lists, tests and extracts such packages on any \
system. The installer stubs come along in /usr/share/orvanta.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
