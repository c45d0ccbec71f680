#pragma once

// Writing the application form file.

#include "record/application_record.hpp"

namespace mvgen {

// Announces the form, then creates or replaces it in the current directory.
// A file failure ends the program with its report.
void writeApplicationForm(const ApplicationRecord& record);

}  // namespace mvgen
