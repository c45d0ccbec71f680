#pragma once

// Small pieces of dialogue that every screen of the interview shares.

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/editor/text.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// The program never writes an empty line: a blank line holds one space.
inline void blankLine() { printLine(" "); }

inline void pressAnyKey() {
    printLine("Press any key to continue...");
    waitForKey();
}

// A yes/no answer is always kept folded; the callers test the folded text.
inline std::string askYesNo(std::string_view prompt) { return foldUpper(promptAnswer(prompt)); }

// The yes/no mark of the review screens: "Y" only for exactly "Y".
inline std::string_view yesNoMark(const std::string& answer) { return isYes(answer) ? "Y" : "N"; }

// A label and its value on one line, as far as the writing rule allows.
inline void labelled(std::string_view label, std::string_view value) {
    printText(label);
    printLine(value);
}

}  // namespace mvgen
