#pragma once

// Turning a typed line into an answer: the one item of a yes/no or free
// answer, or the one number of a menu answer.

#include <string>
#include <string_view>

namespace mvgen {

enum class LineVerdict {
    accepted,
    redo,      // refused: "Redo from start"
    overflow,  // refused: "Overflow", then "Redo from start"
};

struct AnswerItem {
    LineVerdict verdict;
    std::string item;
};

struct NumberAnswer {
    LineVerdict verdict;
    float value;
};

// The line's one answer item: a quoted text, or the text up to a comma with
// trailing blanks removed. A second item or text after the quotes refuses.
AnswerItem parseAnswerItem(std::string_view line);

// The line's one number: decimal with optional exponent ("E" or "D"), or
// "&H" hexadecimal, "&O"/"&" octal, with an optional type mark; blanks inside
// are ignored. Read in double precision, rounded to single; a magnitude beyond
// single precision is an overflow. An empty line is 0.
NumberAnswer parseNumber(std::string_view line);

}  // namespace mvgen
