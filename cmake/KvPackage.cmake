# The Debian package of the installed suite (cpack -G DEB in the build folder): stripped
# programs and libraries under /usr, with the run-time libraries they load named as dependencies.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_CONTACT "The Korvane developers <developers@korvane.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client controls of a networked video-surveillance suite")
set(CPACK_PACKAGE_DESCRIPTION
    "Control libraries that a host loads to show live and recorded video and to\n\
drive the installation's servers, the host container kvhost, the bundled video\n\
server kvvideoserver, and the headers and CMake package that a host application\n\
is built against.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libfreetype6, libmp3lame0, libpng16-16, libsdl2-2.0-0")

# The package's copyright and change log, the change log compressed as Debian wants it.
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
execute_process(COMMAND gzip -9nc INPUT_FILE ${PROJECT_SOURCE_DIR}/cmake/debian/changelog OUTPUT_FILE ${changelog}
                COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvane)

include(CPack)
