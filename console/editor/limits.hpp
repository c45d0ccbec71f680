#pragma once

// The answer's limits, shared by the line editor and redirected input.

#include <cstddef>

namespace mvgen {

// The most bytes an answer holds; a character beyond that is refused.
inline constexpr std::size_t maxAnswerBytes = 255;

// Tab types blanks up to the next multiple of this many characters.
inline constexpr std::size_t tabStop = 8;

}  // namespace mvgen
