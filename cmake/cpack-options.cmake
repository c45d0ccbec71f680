# Read by cpack for each generator, when the package is built.

if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(MVGEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT MVGEN_DPKG_SHLIBDEPS)
        # What dpkg-shlibdeps finds for mvgen on Debian 12 with g++ 12: the C
        # library alone, since the C++ library and libgcc are linked in
        # statically. .ci/checks/package.sh checks that the two agree.
        message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): declaring the dependencies by hand")
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
    endif()
endif()
