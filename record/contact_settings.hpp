#pragma once

#include <array>
#include <mvgen_contact_texts.hpp>
#include <string_view>

namespace mvgen {

// Contact texts shown on the title screen and the closing screens. They are
// fixed when the program is built, by the MVGEN_CONTACT_* cache options
// (cmake/contact-settings.cmake), whose defaults are placeholders; each is
// plain text without a line end.
struct ContactSettings {
    std::string_view creditLine;
    std::string_view homeBoardPhone;
    std::string_view europeSitePhone;
    std::array<std::string_view, 2> europeMailLines;
    std::string_view administratorName;
    std::array<std::string_view, 2> worldMailLines;
};

inline constexpr ContactSettings contactSettings{
    .creditLine = contact_texts::creditLine,
    .homeBoardPhone = contact_texts::homeBoardPhone,
    .europeSitePhone = contact_texts::europeSitePhone,
    .europeMailLines = {contact_texts::europeMailLine1, contact_texts::europeMailLine2},
    .administratorName = contact_texts::administratorName,
    .worldMailLines = {contact_texts::worldMailLine1, contact_texts::worldMailLine2},
};

}  // namespace mvgen
