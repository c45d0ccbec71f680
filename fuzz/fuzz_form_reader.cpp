// Form reader: any bytes are either a form or a list of problems, each at a
// line of the input; and a form read without problems is one the writer
// gives back byte for byte from the record it yields, by the same rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/form_lines.hpp"
#include "form/form_reader.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

namespace {

std::string formBytes(const mvgen::ApplicationRecord& record, mvgen::TextRules rules) {
    std::string bytes;
    for (const std::string& line : mvgen::formLines(record, rules)) bytes += line + "\r\n";
    return bytes;
}

void check(std::string_view bytes, mvgen::TextRules rules) {
    const mvgen::FormReading reading = mvgen::readForm(bytes, rules);
    const mvgen::FormText text = mvgen::splitFormText(bytes);
    std::size_t previous = 0;
    for (const mvgen::FormProblem& problem : reading.problems) {
        require(problem.line >= 1, "a problem names a line");
        require(problem.line <= text.lines.size() + 1, "a problem's line is in the file");
        require(problem.line >= previous, "problems come in line order");
        require(!problem.message.empty(), "a problem says what is wrong");
        for (const char c : problem.message) {
            const auto byte = static_cast<unsigned char>(c);
            require(byte >= 0x20 && byte != 0x7F, "a message holds no control byte");
        }
        previous = problem.line;
    }
    if (reading.problems.empty()) {
        require(formBytes(reading.record, rules) == bytes,
                "the writer gives a good form back whole");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, mvgen::TextRules::utf8Cells);
    check(bytes, mvgen::TextRules::singleByte);
    return 0;
}
