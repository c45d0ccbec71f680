# The web door: its page (mvgen's own files and xterm.js, which npm fetches
# at the versions door/web/package-lock.json pins), the program that runs
# each call, and its unit. The page is built by the target mvgen_web_page
# alone, which the installation, the package and the page's tests build:
# the plain build needs no npm.
#
#   share/mvgen/web/          the page, served by websocketd
#   libexec/mvgen/            mvgen-web-door
#   lib/systemd/system/       mvgen-web.service (not enabled)

include(GNUInstallDirs)
set(mvgen_web_source ${PROJECT_SOURCE_DIR}/door/web)
set(mvgen_web_build ${PROJECT_BINARY_DIR}/door/web)
set(MVGEN_WEB_PAGE_DIR ${mvgen_web_build}/page)
file(MAKE_DIRECTORY ${mvgen_web_build})

find_program(MVGEN_NPM npm)
if(MVGEN_NPM)
    set(mvgen_npm_ci ${MVGEN_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error)
else()
    set(mvgen_npm_ci ${CMAKE_COMMAND} -E false)
endif()
set(mvgen_web_modules ${mvgen_web_build}/node_modules)
add_custom_command(
    OUTPUT ${mvgen_web_modules}/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E echo "npm ci: xterm.js for the web door's page (needs npm and the npm registry)"
    COMMAND ${CMAKE_COMMAND} -E copy ${mvgen_web_source}/package.json
            ${mvgen_web_source}/package-lock.json ${mvgen_web_build}
    COMMAND ${mvgen_npm_ci}
    WORKING_DIRECTORY ${mvgen_web_build}
    DEPENDS ${mvgen_web_source}/package.json ${mvgen_web_source}/package-lock.json
    VERBATIM)

set(mvgen_web_files index.html door.js door.css)
list(TRANSFORM mvgen_web_files PREPEND ${mvgen_web_source}/ OUTPUT_VARIABLE mvgen_web_inputs)
add_custom_command(
    OUTPUT ${MVGEN_WEB_PAGE_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${MVGEN_WEB_PAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MVGEN_WEB_PAGE_DIR}/xterm
    COMMAND ${CMAKE_COMMAND} -E copy ${mvgen_web_modules}/@xterm/xterm/lib/xterm.js
            ${mvgen_web_modules}/@xterm/xterm/css/xterm.css
            ${mvgen_web_modules}/@xterm/addon-fit/lib/addon-fit.js
            ${MVGEN_WEB_PAGE_DIR}/xterm
    # xterm.js and its fit addon go out with their licences, beside them.
    COMMAND ${CMAKE_COMMAND} -E copy ${mvgen_web_modules}/@xterm/xterm/LICENSE
            ${MVGEN_WEB_PAGE_DIR}/xterm/LICENSE
    COMMAND ${CMAKE_COMMAND} -E copy ${mvgen_web_modules}/@xterm/addon-fit/LICENSE
            ${MVGEN_WEB_PAGE_DIR}/xterm/LICENSE.addon-fit
    COMMAND ${CMAKE_COMMAND} -E copy ${mvgen_web_inputs} ${MVGEN_WEB_PAGE_DIR}
    # websocketd lists a folder without an index.html.
    COMMAND ${CMAKE_COMMAND} -E touch ${MVGEN_WEB_PAGE_DIR}/xterm/index.html
    DEPENDS ${mvgen_web_inputs} ${mvgen_web_modules}/.package-lock.json
    VERBATIM)
add_custom_target(mvgen_web_page DEPENDS ${MVGEN_WEB_PAGE_DIR}/index.html)

install(CODE "
    execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${PROJECT_BINARY_DIR}\"
                            --target mvgen_web_page RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR \"the web door's page could not be built (npm ci in ${mvgen_web_build})\")
    endif()")
install(DIRECTORY ${MVGEN_WEB_PAGE_DIR}/ DESTINATION share/mvgen/web)
install(PROGRAMS ${mvgen_web_source}/mvgen-web-door DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mvgen)
install(FILES ${MVGEN_CONFIGURED_DOOR}/mvgen-web.service DESTINATION lib/systemd/system)
