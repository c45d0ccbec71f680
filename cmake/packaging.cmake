# Installation: the program, its manual page and README, and the doors.
#
#   cmake --install build/default        (under CMAKE_INSTALL_PREFIX)
#       bin/mvgen, share/man/man1/mvgen.1, share/doc/mvgen/README.md and
#       the sysop's guide, the door script libexec/mvgen/mvgen-door, the
#       telnet door's units lib/systemd/system/mvgen-telnet.* (not
#       enabled), the SSH door's drop-in
#       share/doc/mvgen/examples/mvgen-door-sshd.conf; the web door's
#       (cmake/web-door.cmake)
#
# The Debian package is built from debian/ (tools/build-package).

include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/mvgen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README, and in doc/ beside it, as in the source tree, so that its
# links hold: the sysop's guide, which the units' Documentation= names, and
# the page on terminals that the guide links to.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/sysop-guide.md ${PROJECT_SOURCE_DIR}/doc/terminals.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
# The door: its script, and its units where systemd finds them, off until
# the sysop enables them.
install(PROGRAMS ${MVGEN_CONFIGURED_DOOR}/mvgen-door ${MVGEN_CONFIGURED_DOOR}/mvgen-ssh-door
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mvgen)
install(FILES ${MVGEN_CONFIGURED_DOOR}/mvgen-telnet.socket
              ${MVGEN_CONFIGURED_DOOR}/mvgen-telnet@.service
        DESTINATION lib/systemd/system)
install(FILES ${MVGEN_CONFIGURED_DOOR}/mvgen-door-sshd.conf
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
