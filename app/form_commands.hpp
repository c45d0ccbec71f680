#pragma once

// What the command line's form options do before, or instead of, the
// interview.

#include <optional>
#include <string>
#include <vector>

#include "record/application_record.hpp"

namespace mvgen {

// Reads and reports on each form: standard output gets "FILE: ok (TYPE, N
// lines)" or a "FILE:LINE: problem" line for every problem. The exit status:
// 0 when every form is good, 1 otherwise.
int checkForms(const std::vector<std::string>& files);

// The answers the form holds, to start the interview from; nullopt after
// one line on standard error saying why the form cannot be used.
std::optional<ApplicationRecord> earlierAnswers(const std::string& file);

}  // namespace mvgen
