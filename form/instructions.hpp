#pragma once

// The screens that tell how to submit the form.

#include "record/application_record.hpp"

namespace mvgen {

// The two closing screens and the signature; ends the program.
[[noreturn]] void showSubmissionInstructions(const ApplicationRecord& record);

}  // namespace mvgen
