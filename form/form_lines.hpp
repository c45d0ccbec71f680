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
// answers were typed by, as formTextRules takes them for the form's text.
std::vector<std::string> formLines(const ApplicationRecord& record, TextRules rules);

// The rules a form's text is counted by, in writing it and in reading it
// back: the locale's, except that in a UTF-8 locale a form with any line
// that is no UTF-8 (Latin-1 answers, say) is single-byte text as a whole,
// read rather than refused. A file holds text of one encoding.
TextRules formTextRules(TextRules rules, const std::vector<std::string>& lines);

}  // namespace mvgen
