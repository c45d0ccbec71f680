#pragma once

// Small pieces of dialogue that every screen of the interview shares.

#include <string>
#include <string_view>

#include "console/answers.hpp"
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

// The text that starts a yes/no answer from an earlier one: the answer
// itself, or quoted where the answer item would not read it back whole (a
// comma, blanks at either end); nothing when no item can give it back.
inline std::string answerItemText(const std::string& answer) {
    const auto readsBack = [&answer](const std::string& text) {
        const AnswerItem item = parseAnswerItem(text);
        return item.verdict == LineVerdict::accepted && item.item == answer;
    };
    if (readsBack(answer)) return answer;
    std::string quoted = "\"" + answer + "\"";
    return readsBack(quoted) ? quoted : std::string();
}

// A yes/no answer is always kept folded; the callers test the folded text.
// It starts from the earlier answer, if there is one.
inline std::string askYesNo(std::string_view prompt, const std::string& earlier = {}) {
    return foldUpper(promptAnswer(prompt, answerItemText(earlier)));
}

// The menu number to start a menu answer from; nothing for no choice.
inline std::string menuNumberText(float choice) {
    return choice >= 1 ? std::to_string(static_cast<int>(choice)) : std::string();
}

// The yes/no mark of the review screens: "Y" only for exactly "Y".
inline std::string_view yesNoMark(const std::string& answer) { return isYes(answer) ? "Y" : "N"; }

// A label and its value on one line, as far as the writing rule allows.
inline void labelled(std::string_view label, std::string_view value) {
    printText(label);
    printLine(value);
}

}  // namespace mvgen
