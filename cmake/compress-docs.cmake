# Run by cpack on the staged files before it builds the package: Debian wants
# manual pages and changelogs compressed with gzip -9n (no name, no time stamp).

file(GLOB_RECURSE mvgen_docs
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man*/*.[1-9]"
    "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/*/changelog")
foreach(file IN LISTS mvgen_docs)
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endforeach()
