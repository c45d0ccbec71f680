#pragma once

// The answer's limits, shared by the line editor and redirected input.

#include <cstddef>

namespace mvgen {

// The most bytes an answer holds; a character beyond that is refused.
inline constexpr std::size_t maxAnswerBytes = 255;

// Whether an answer of `bytes` bytes takes `more` bytes besides.
constexpr bool fitsInAnswer(std::size_t bytes, std::size_t more) {
    return more <= maxAnswerBytes && bytes <= maxAnswerBytes - more;
}

// Tab types blanks up to the next multiple of this many characters.
inline constexpr std::size_t tabStop = 8;

// The blanks a Tab types at this position, counted in characters from the
// answer's start: one at least, to the next multiple of 8.
constexpr std::size_t tabBlanks(std::size_t position) { return tabStop - position % tabStop; }

}  // namespace mvgen
