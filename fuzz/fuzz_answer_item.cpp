// Answer items: any line either gives one item or is refused, and an item
// is always a piece of the line itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/answers.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

// Parses the line once and checks the verdict. A refused line ends the run early; an accepted one
// is checked by the rules for quoted or unquoted items, then parsed again with blanks added, which
// must give the same item.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const mvgen::AnswerItem answer = mvgen::parseAnswerItem(line);
    require(answer.verdict != mvgen::LineVerdict::overflow, "an item never overflows");
    if (answer.verdict == mvgen::LineVerdict::redo) {
        require(answer.item.empty(), "a refused line gives no item");
        // This holds in one direction only: a line with neither character must be accepted, but
        // one that has them need not be refused.
        require(
            line.find(',') != std::string_view::npos || line.find('"') != std::string_view::npos,
            "only a comma or a closing quote can refuse a line");
        return 0;
    }
    require(answer.item.size() <= line.size(), "the item is no longer than the line");
    require(line.find(answer.item) != std::string_view::npos, "the item is a piece of the line");

    // An empty or all-blank line gives npos and counts as unquoted; that test must come before
    // line[first] is read.
    const std::size_t first = line.find_first_not_of(' ');
    const bool quoted = first != std::string_view::npos && line[first] == '"';
    if (quoted) {
        require(answer.item.find('"') == std::string::npos, "a quoted item holds no quote");
        // For two blanks and then "ab" in quotes, first is 2 and the item must equal the two
        // characters from index 3. A quote at the very end is fine too: substr may start at the
        // line's length.
        require(line.substr(first + 1, answer.item.size()) == answer.item,
                "a quoted item starts right after its quote");
    } else {
        require(answer.item.find(',') == std::string::npos, "an unquoted item holds no comma");
        // The empty test comes first because front and back need at least one character.
        require(answer.item.empty() || (answer.item.front() != ' ' && answer.item.back() != ' '),
                "an unquoted item has no blank at either end");
        require(line.find(',') == std::string_view::npos, "a line with a comma is refused");
    }
    // Blanks around an accepted line never change its item.
    std::string padded = "  ";
    padded += line;
    // Quoted lines are padded in front only, so nothing is claimed here about blanks behind them.
    if (!quoted) padded += "   ";
    const mvgen::AnswerItem again = mvgen::parseAnswerItem(padded);
    require(again.verdict == mvgen::LineVerdict::accepted && again.item == answer.item,
            "leading and trailing blanks change nothing");
    return 0;
}
