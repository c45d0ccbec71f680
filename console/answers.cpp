#include "console/answers.hpp"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace mvgen {

namespace {

constexpr char blank = ' ';

std::string_view skipLeadingBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blank);
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

bool onlyBlanks(std::string_view text) { return skipLeadingBlanks(text).empty(); }

// Reads the characters of a number one at a time, passing over blanks.
struct NumberScanner {
    std::string_view text;
    std::size_t offset = 0;

    char peek() {
        while (offset < text.size() && text[offset] == blank) ++offset;
        return offset < text.size() ? text[offset] : '\0';
    }
    void advance() { ++offset; }
    bool take(char wanted) {
        if (peek() != wanted) return false;
        advance();
        return true;
    }
    bool takeEither(char a, char b) { return take(a) || take(b); }
    // A NUL byte in the line is a character like any other, not the end.
    bool atEnd() {
        (void)peek();
        return offset >= text.size();
    }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int radix) {
    int value = -1;
    if (isDigit(c)) value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < radix ? value : -1;
}

void skipTypeMark(NumberScanner& scanner) {
    const char c = scanner.peek();
    if (c == '!' || c == '#' || c == '%' || c == '&') scanner.advance();
}

// A whole number in base 8 or 16; nullopt when no digit follows.
std::optional<double> scanRadixDigits(NumberScanner& scanner, int radix) {
    double value = 0;
    bool anyDigit = false;
    for (int digit = digitValue(scanner.peek(), radix); digit >= 0;
         digit = digitValue(scanner.peek(), radix)) {
        value = value * radix + digit;
        anyDigit = true;
        scanner.advance();
    }
    if (!anyDigit) return std::nullopt;
    return value;
}

// A decimal number, copied without blanks into the C library's syntax so
// that strtod does the correctly rounded conversion; nullopt if malformed.
std::optional<double> scanDecimal(NumberScanner& scanner, bool& overflow) {
    std::string spelled;
    if (scanner.peek() == '+' || scanner.peek() == '-') {
        spelled += scanner.peek();
        scanner.advance();
    }
    bool anyDigit = false;
    while (isDigit(scanner.peek())) {
        spelled += scanner.peek();
        scanner.advance();
        anyDigit = true;
    }
    if (scanner.take('.')) {
        spelled += '.';
        while (isDigit(scanner.peek())) {
            spelled += scanner.peek();
            scanner.advance();
            anyDigit = true;
        }
    }
    if (!anyDigit) return std::nullopt;
    const char mark = scanner.peek();
    if (mark == 'E' || mark == 'e' || mark == 'D' || mark == 'd') {
        scanner.advance();
        std::string exponent = "e";
        if (scanner.peek() == '+' || scanner.peek() == '-') {
            exponent += scanner.peek();
            scanner.advance();
        }
        bool exponentDigit = false;
        while (isDigit(scanner.peek())) {
            exponent += scanner.peek();
            scanner.advance();
            exponentDigit = true;
        }
        // An exponent mark without digits stands for exponent zero.
        if (exponentDigit) spelled += exponent;
    }
    errno = 0;
    const double value = std::strtod(spelled.c_str(), nullptr);
    overflow = errno == ERANGE && std::fabs(value) > 1.0;
    return value;
}

}  // namespace

AnswerItem parseAnswerItem(std::string_view line) {
    const std::string_view rest = skipLeadingBlanks(line);
    if (!rest.empty() && rest.front() == '"') {
        const std::string_view quoted = rest.substr(1);
        const std::size_t close = quoted.find('"');
        if (close == std::string_view::npos) return {LineVerdict::accepted, std::string(quoted)};
        if (!onlyBlanks(quoted.substr(close + 1))) return {LineVerdict::redo, {}};
        return {LineVerdict::accepted, std::string(quoted.substr(0, close))};
    }
    if (rest.find(',') != std::string_view::npos) return {LineVerdict::redo, {}};
    const std::size_t last = rest.find_last_not_of(blank);
    return {LineVerdict::accepted,
            std::string(rest.substr(0, last == std::string_view::npos ? 0 : last + 1))};
}

NumberAnswer parseNumber(std::string_view line) {
    NumberScanner scanner{line};
    if (scanner.atEnd()) return {LineVerdict::accepted, 0.0F};

    std::optional<double> value;
    bool overflow = false;
    if (scanner.take('&')) {
        if (scanner.takeEither('H', 'h')) {
            value = scanRadixDigits(scanner, 16);
        } else {
            scanner.takeEither('O', 'o');
            value = scanRadixDigits(scanner, 8);
        }
        if (value && std::isinf(*value)) overflow = true;
    } else {
        value = scanDecimal(scanner, overflow);
    }
    if (!value) return {LineVerdict::redo, 0.0F};
    skipTypeMark(scanner);
    if (!scanner.atEnd()) return {LineVerdict::redo, 0.0F};
    // A number that rounds to no finite single-precision value cannot be
    // held: refuse it here rather than let the conversion turn it into an
    // infinity. Up to half a unit above the largest value it still rounds
    // down to that value.
    const double roundingLimit = static_cast<double>(FLT_MAX) + 0x1p103;
    const double magnitude = std::fabs(*value);
    if (overflow || magnitude >= roundingLimit) return {LineVerdict::overflow, 0.0F};
    if (magnitude > static_cast<double>(FLT_MAX)) {
        return {LineVerdict::accepted, *value > 0 ? FLT_MAX : -FLT_MAX};
    }
    return {LineVerdict::accepted, static_cast<float>(*value)};
}

}  // namespace mvgen
