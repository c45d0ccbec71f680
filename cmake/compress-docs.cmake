# Run by cpack on the staged files before it builds the package: Debian wants
# manual pages compressed with gzip -9n (no name, no time stamp).

file(GLOB_RECURSE mvgen_manpages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]")
foreach(page IN LISTS mvgen_manpages)
    execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${page}")
    endif()
endforeach()
