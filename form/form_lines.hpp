#pragma once

// The application form's lines, made from the record alone: no file, no
// terminal.

#include <cstddef>
#include <string>
#include <vector>

#include "console/editor/text.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// The characters of the description that the form keeps.
inline constexpr std::size_t formDescriptionLength = 55;

// The form's lines in file order, without line ends: 36 lines, or 37 with the
// hub name of a member or the product of a vendor. The rules say how the
// description's bytes form characters for its cut at 55: the rules the
// answers were typed by.
std::vector<std::string> formLines(const ApplicationRecord& record, TextRules rules);

}  // namespace mvgen
