# Run by cpack on the staged files before it builds the package: Debian wants
# manual pages, changelogs and larger documents compressed with gzip -9n (no
# name, no time stamp). The examples stay as they are, to be copied.

file(GLOB_RECURSE mvgen_docs
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]"
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog"
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/README.md")
foreach(file IN LISTS mvgen_docs)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endforeach()
