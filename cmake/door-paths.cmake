# The door script and the units name the installed programs: their paths
# come from the prefix the build is configured with, filled in here into
# the build tree's door/ (the sources keep placeholders), and installed from
# there (cmake/packaging.cmake, cmake/web-door.cmake). The tests run the door
# script from the source tree, always naming mvgen with --mvgen.

include(GNUInstallDirs)
set(BINDIR ${CMAKE_INSTALL_FULL_BINDIR})
set(PKGLIBEXECDIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/mvgen)
set(PKGDATADIR ${CMAKE_INSTALL_FULL_DATADIR}/mvgen)
set(DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(MVGEN_CONFIGURED_DOOR ${PROJECT_BINARY_DIR}/door)
foreach(file mvgen-door mvgen-ssh-door mvgen-door-sshd.conf mvgen-telnet.socket mvgen-telnet@.service
             mvgen-web.service)
    configure_file(${PROJECT_SOURCE_DIR}/door/${file} ${MVGEN_CONFIGURED_DOOR}/${file} @ONLY)
endforeach()
# A different prefix at install time would leave units that name programs
# where none are installed: checked before anything is installed.
install(CODE "
    if(NOT CMAKE_INSTALL_PREFIX STREQUAL \"${CMAKE_INSTALL_PREFIX}\")
        message(FATAL_ERROR \"this build names the programs under ${CMAKE_INSTALL_PREFIX} in its units and door script: configure it with -DCMAKE_INSTALL_PREFIX=\${CMAKE_INSTALL_PREFIX} to install there, or stage with DESTDIR\")
    endif()")

