#pragma once

#include <array>
#include <string_view>

namespace mvgen {

// Contact texts shown on the title screen and the closing screens. They are
// fixed when the program is built; each is plain text without a line end.
struct ContactSettings {
    std::string_view creditLine;
    std::string_view homeBoardPhone;
    std::string_view europeSitePhone;
    std::array<std::string_view, 2> europeMailLines;
    std::string_view administratorName;
    std::array<std::string_view, 2> worldMailLines;
};

inline constexpr ContactSettings contactSettings{
    .creditLine = "Written for the Morva network by its admissions team",
    .homeBoardPhone = "555-555-0147",
    .europeSitePhone = "555-555-0188",
    .europeMailLines = {"14 Quillon Lane", "Eastmarsh, EM4 7QT, United Kingdom"},
    .administratorName = "Dorian Velloway",
    .worldMailLines = {"2210 Larkspur Avenue", "Cedar Hollow, OR 97999"},
};

}  // namespace mvgen
