# Installation of the manual page and the Debian package (CPack).
#
#   cmake --install build/default --prefix /some/prefix
#       bin/mvgen, share/man/man1/mvgen.1, share/doc/mvgen/README.md,
#       the door script
#       libexec/mvgen/mvgen-door and the door's units (not enabled)
#       lib/systemd/system/mvgen-telnet.*, and the SSH door's drop-in
#       share/doc/mvgen/examples/mvgen-door-sshd.conf under the prefix; the
#       web door's (cmake/web-door.cmake)
#   cpack --preset default          (or: cd build/default && cpack -G DEB)
#       build/default/mvgen_<version>_<arch>.deb

include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/mvgen.1 DESTINATION share/man/man1)
# The door: its script, and its units where systemd finds them, off until
# the sysop enables them. The units name the package's paths (/usr).
install(PROGRAMS ${PROJECT_SOURCE_DIR}/door/mvgen-door
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mvgen)
install(FILES ${PROJECT_SOURCE_DIR}/door/mvgen-telnet.socket
              ${PROJECT_SOURCE_DIR}/door/mvgen-telnet@.service
        DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/door/mvgen-door-sshd.conf
        DESTINATION share/doc/mvgen/examples)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_SOURCE_DIR}/packaging/changelog
              ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION share/doc/mvgen)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mvgen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morva Admissions Team")
set(CPACK_PACKAGE_CONTACT "Morva Admissions Team <admissions@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "interview a bulletin board sysop and write the Morva application form")
set(CPACK_PACKAGE_DESCRIPTION
    "mvgen asks the operator of a dial-up bulletin board system the questions
of the Morva echomail network's membership application, or of a member
board's update, and writes the fixed-format form APPLY.FRM or UPDATE.FRM
into the current directory. It runs at a terminal of 80 columns and can
take its answers from a file.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Dependencies come from dpkg-shlibdeps (package dpkg-dev); without it,
# cmake/cpack-options.cmake declares them by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The doors run these servers, which the sysop installs only for a door.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "inetutils-telnetd, openssh-server, websocketd, python3")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake)
# Debian keeps manual pages and changelogs compressed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/compress-docs.cmake)

# Only what the package needs: no source package preset.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
