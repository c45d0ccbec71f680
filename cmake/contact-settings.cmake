# The contact texts of the title screen and the closing screens, fixed when
# mvgen is built: one cache option each, the defaults being placeholders
# (555 numbers, made-up addresses). A network builds with its own, e.g.
#
#   cmake --preset default -DMVGEN_CONTACT_ADMINISTRATOR_NAME="Jo Doe" ...
#
# Each value is plain text on one line; it becomes a C++ string literal in
# the header mvgen_contact_texts.hpp that the build writes, which
# record/contact_settings.hpp includes.

set(MVGEN_CONTACT_CREDIT_LINE "Written for the Morva network by its admissions team"
    CACHE STRING "Title screen: the credit line")
set(MVGEN_CONTACT_HOME_BOARD_PHONE "555-555-0147"
    CACHE STRING "Title and closing screens: the phone number of the network's home board")
set(MVGEN_CONTACT_EUROPE_SITE_PHONE "555-555-0188"
    CACHE STRING "Closing screen: the phone number of the upload site for Europe and Africa")
set(MVGEN_CONTACT_EUROPE_MAIL_LINE_1 "14 Quillon Lane"
    CACHE STRING "Closing screen: the postal address for Europe and Africa, first line")
set(MVGEN_CONTACT_EUROPE_MAIL_LINE_2 "Eastmarsh, EM4 7QT, United Kingdom"
    CACHE STRING "Closing screen: the postal address for Europe and Africa, second line")
set(MVGEN_CONTACT_ADMINISTRATOR_NAME "Dorian Velloway"
    CACHE STRING "Closing screens: the admissions administrator's name")
set(MVGEN_CONTACT_WORLD_MAIL_LINE_1 "2210 Larkspur Avenue"
    CACHE STRING "Closing screen: the postal address for the rest of the world, first line")
set(MVGEN_CONTACT_WORLD_MAIL_LINE_2 "Cedar Hollow, OR 97999"
    CACHE STRING "Closing screen: the postal address for the rest of the world, second line")

string(ASCII 9 mvgen_tab)
string(ASCII 13 mvgen_cr)
string(ASCII 10 mvgen_lf)
foreach(name CREDIT_LINE HOME_BOARD_PHONE EUROPE_SITE_PHONE EUROPE_MAIL_LINE_1
             EUROPE_MAIL_LINE_2 ADMINISTRATOR_NAME WORLD_MAIL_LINE_1 WORLD_MAIL_LINE_2)
    set(value "${MVGEN_CONTACT_${name}}")
    foreach(control IN ITEMS "${mvgen_tab}" "${mvgen_cr}" "${mvgen_lf}")
        string(FIND "${value}" "${control}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "MVGEN_CONTACT_${name} holds a line end or a tab: "
                                "each contact text is plain text on one line")
        endif()
    endforeach()
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(MVGEN_CONTACT_${name}_LITERAL "\"${value}\"")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/mvgen_contact_texts.hpp.in
               ${CMAKE_BINARY_DIR}/generated/mvgen_contact_texts.hpp @ONLY)
target_include_directories(mvgen_record INTERFACE ${CMAKE_BINARY_DIR}/generated)
