#pragma once

// What the command line's form options do before, or instead of, the
// interview.

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "console/editor/text.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// Reads and reports on each form ("-" is standard input) by the locale's
// text rules: standard output gets "FILE: ok (TYPE, N lines)" or a
// "FILE:LINE: problem" line for every problem, after a "FILE:LINE: note:"
// when the form is read as single-byte text in a UTF-8 locale; a file that
// cannot be read as a form gets "mvgen: FILE: why" on standard error. Quiet
// output prints nothing. The exit status: 0 when every form is good, 1
// otherwise.
int checkForms(const std::vector<std::string>& files, CheckOutput output, TextRules rules);

// The answers the form holds, to start the interview from; nullopt after
// one line on standard error saying why the form cannot be used.
std::optional<ApplicationRecord> earlierAnswers(const std::string& file, TextRules rules);

}  // namespace mvgen
