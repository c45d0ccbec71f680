#pragma once

// The application form and the screens that tell how to submit it.

#include <cstddef>
#include <string>
#include <vector>

#include "record/application_record.hpp"

namespace mvgen {

// The characters of the description that the form keeps.
inline constexpr std::size_t formDescriptionLength = 55;

// The form's lines in file order, without line ends: 36 lines, or 37 with the
// hub name of a member or the product of a vendor.
std::vector<std::string> formLines(const ApplicationRecord& record);

// Announces the form, then creates or replaces it in the current directory.
// A file failure ends the program with its report.
void writeApplicationForm(const ApplicationRecord& record);

// The two closing screens and the signature; ends the program.
[[noreturn]] void showSubmissionInstructions(const ApplicationRecord& record);

}  // namespace mvgen
