# What `cmake --install` puts where, and the Debian package `cpack -G DEB`
# (./run package) makes of it. Included at the end of the top-level file.
include(GNUInstallDirs)

install(TARGETS valtren valmgr valconv valtren-sample
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages go in compressed, as Debian keeps them (-n: no name or
# time stamp inside, so the same page makes the same bytes).
set(valtren_man_pages valtren valmgr valconv)
set(compressed_pages)
foreach(page ${valtren_man_pages})
  set(source ${PROJECT_SOURCE_DIR}/man/${page}.1)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${source} ${compressed}
                     DEPENDS ${source}
                     VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The sample VALTEXT and display files: valtren-sample copies them from
# here, and a sysop starting a board copies them into the door's directory.
install(DIRECTORY data/sample/ DESTINATION ${CMAKE_INSTALL_DATADIR}/valtren)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The install tests run this cmake on this build directory.
if(TARGET e2e_install)
  target_compile_definitions(e2e_install PRIVATE VALTREN_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME valtren)
set(CPACK_PACKAGE_VENDOR "valtren developers")
# The packager's name and address: set them for a package that leaves the house.
set(VALTREN_PACKAGE_MAINTAINER "valtren maintainers <maintainers@localhost>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VALTREN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time-and-byte bank door for PCBoard 14.5 bulletin boards")
set(CPACK_PACKAGE_DESCRIPTION
"Callers of a PCBoard 14.5 board store the minutes and download bytes they
do not need today and take them back on a later call, within limits the
sysop sets for each security level. valtren is the door the host runs for
one caller (serial port, telnet socket or standard input and output);
valmgr is the sysop's full-screen manager for VALTREN.CFG and the bank
records in USERS.INF; valconv converts an older VALTREN.CFG. The host's
files are read and written byte for byte.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the programs' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
