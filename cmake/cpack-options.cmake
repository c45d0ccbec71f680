# Read by cpack for each generator, when the package is built.

if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(MVGEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT MVGEN_DPKG_SHLIBDEPS)
        # What dpkg-shlibdeps finds for mvgen on Debian 12 with g++ 12.
        message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): declaring the dependencies by hand")
        set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
        set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
    endif()
endif()
