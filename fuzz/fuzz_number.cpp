// Numbers: any line gives a finite single-precision value or is refused;
// blanks never matter, and a line without a digit is a number only when it
// is blank.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/answers.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

namespace {

bool sameAnswer(const mvgen::NumberAnswer& a, const mvgen::NumberAnswer& b) {
    if (a.verdict != b.verdict) return false;
    // Compare the bits: 0 and -0 are told apart, as the menus could see them.
    return std::signbit(a.value) == std::signbit(b.value) && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const mvgen::NumberAnswer answer = mvgen::parseNumber(line);

    require(std::isfinite(answer.value), "the value is finite");
    require(std::fabs(answer.value) <= FLT_MAX, "the value is within single precision");
    if (answer.verdict != mvgen::LineVerdict::accepted) {
        require(answer.value == 0.0F, "a refused line gives no value");
    }

    bool anyDigit = false;
    bool onlyBlanks = true;
    std::string squeezed;
    for (const char c : line) {
        if (c >= '0' && c <= '9') anyDigit = true;
        if (c != ' ') {
            onlyBlanks = false;
            squeezed += c;
        }
    }
    if (!anyDigit && answer.verdict == mvgen::LineVerdict::accepted) {
        // "nan", "inf", "&h" and the like are no numbers; only hexadecimal
        // digits written as letters can stand without a decimal digit.
        const bool hexLetters =
            squeezed.size() > 2 && squeezed[0] == '&' && (squeezed[1] == 'H' || squeezed[1] == 'h');
        require(onlyBlanks || hexLetters, "a line without digits is blank or hexadecimal");
    }
    if (onlyBlanks) require(answer.verdict == mvgen::LineVerdict::accepted, "a blank line is 0");

    // Blanks between the characters of a number are ignored.
    require(sameAnswer(mvgen::parseNumber(squeezed), answer), "blanks change nothing");
    return 0;
}
