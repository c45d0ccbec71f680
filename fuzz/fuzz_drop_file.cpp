// Drop files: any bytes give the values or one problem at a line the
// formats have; the message names the problem and never quotes the file
// (it holds the caller's password); LF and CR LF line ends read alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/drop_file.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

namespace {

// DORINFO1.DEF's node comes from the name.
constexpr std::string_view fileName = "DORINFO7.DEF";
constexpr int mostLines = 52;
constexpr int largestNumber = 99'999;

bool printable(const std::string& text) {
    return std::ranges::all_of(text, [](char c) { return c >= ' ' && c <= '~'; });
}

bool sameReading(const mvgen::DropFileReading& a, const mvgen::DropFileReading& b) {
    return a.problem == b.problem && a.line == b.line && a.values.format == b.values.format &&
           a.values.minutesLeft == b.values.minutesLeft &&
           a.values.emulation == b.values.emulation && a.values.node == b.values.node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const mvgen::DropFileReading reading = mvgen::parseDropFile(bytes, fileName);

    if (reading.problem == mvgen::DropFileProblem::none) {
        require(reading.line == 0, "a file that is read has no problem line");
        require(reading.values.minutesLeft >= 0 && reading.values.minutesLeft <= largestNumber,
                "the time left has at most five digits");
        require(reading.values.node >= 0 && reading.values.node <= largestNumber,
                "the node has at most five digits");
        require(mvgen::callLengthMs(reading.values) >= 0, "the call's length is not negative");
        require(mvgen::describeDropFileProblem(reading).empty(), "no problem, no message");
    } else {
        require(reading.line >= 0 && reading.line <= mostLines, "the problem is at a line read");
        const std::string message = mvgen::describeDropFileProblem(reading);
        require(!message.empty() && printable(message), "the message is plain text");
        // What the message says follows from the problem, its line and the
        // format alone: nothing of the file's text is in it.
        mvgen::DropFileReading bare;
        bare.problem = reading.problem;
        bare.line = reading.line;
        bare.values.format = reading.values.format;
        require(mvgen::describeDropFileProblem(bare) == message, "the message quotes nothing");
    }

    // The same file written with CR LF line ends reads the same.
    if (bytes.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (const char c : bytes) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        if (crlf.size() <= mvgen::maxDropFileBytes) {
            require(sameReading(mvgen::parseDropFile(crlf, fileName), reading),
                    "CR LF and LF read alike");
        }
    }
    return 0;
}
