/*
 * Reads the caller's time left, terminal and node out of a drop file's bytes and works out how
 * long the call may last. parseDropFile splits the text into views, checks the needed lines in
 * file order and stops at the first problem. The result holds numbers and enums but no views, so
 * it may outlive the bytes. describeDropFileProblem turns a problem into message text.
 */
#include "app/drop_file.hpp"

#include <vector>

namespace mvgen {

namespace {

constexpr std::size_t dropFileLines = 11;
// These count lines from 1, as messages do; indexing the vector subtracts 1.
constexpr std::size_t timeLeftLine = 9;
constexpr std::size_t emulationLine = 10;
constexpr std::size_t nodeLine = 11;
// Five digits hold every number the format's writers use (32767 minutes
// for a caller without a limit, say) and keep the values in an int.
constexpr std::size_t maxDigits = 5;
constexpr std::int64_t noticeLeadMs = 60'000;
constexpr std::int64_t msPerMinute = 60'000;

// The values keep their defaults, so nothing half parsed leaves with a problem.
DropFileReading problemAt(DropFileProblem problem, std::size_t line) {
    DropFileReading reading;
    reading.problem = problem;
    reading.line = static_cast<int>(line);
    return reading;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A whole number of up to five digits, nothing else; -1 otherwise.
int wholeNumber(std::string_view text) {
    // " 45 " gives 45 and "007" gives 7, while "4 5", "-1" and "123456" give -1. No valid number
    // is negative, which frees -1 to mean failure.
    const std::string_view digits = trimmed(text);
    if (digits.empty() || digits.size() > maxDigits) return -1;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

DropFileReading parseDropFile(std::string_view bytes) {
    if (bytes.size() > maxDropFileBytes) return problemAt(DropFileProblem::tooLarge, 0);
    std::vector<std::string_view> lines;
    // Stopping at 11 lines leaves later ones unchecked for length, though they count toward the
    // total size. A final line end does not start another line: ten lines that each end in one are
    // still too short.
    while (!bytes.empty() && lines.size() < dropFileLines) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // The CR goes before the length check, so 255 bytes plus CR LF still pass.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.size() > maxDropFileLineBytes)
            return problemAt(DropFileProblem::lineTooLong, lines.size() + 1);
        lines.push_back(line);
    }
    if (lines.size() < dropFileLines) return problemAt(DropFileProblem::tooShort, 0);
    DropFileReading reading;
    reading.values.minutesLeft = wholeNumber(lines[timeLeftLine - 1]);
    if (reading.values.minutesLeft < 0) return problemAt(DropFileProblem::timeLeft, timeLeftLine);
    const int emulation = wholeNumber(lines[emulationLine - 1]);
    if (emulation < 0) return problemAt(DropFileProblem::emulation, emulationLine);
    // Any nonzero number counts as ANSI.
    reading.values.emulation = emulation == 0 ? DropFileEmulation::ascii : DropFileEmulation::ansi;
    reading.values.node = wholeNumber(lines[nodeLine - 1]);
    if (reading.values.node < 0) return problemAt(DropFileProblem::node, nodeLine);
    return reading;
}

std::string describeDropFileProblem(const DropFileReading& reading) {
    switch (reading.problem) {
    case DropFileProblem::none: return {};
    case DropFileProblem::tooLarge:
        return "not a DOOR32.SYS drop file: larger than one (more than " +
               std::to_string(maxDropFileBytes) + " bytes)";
    case DropFileProblem::lineTooLong:
        return "a line of more than " + std::to_string(maxDropFileLineBytes) +
               " bytes; a DOOR32.SYS drop file has short lines";
    case DropFileProblem::tooShort:
        return "not a DOOR32.SYS drop file: fewer than " + std::to_string(dropFileLines) + " lines";
    case DropFileProblem::timeLeft:
        return "the caller's time left is not a whole number of minutes";
    case DropFileProblem::emulation:
        return "the emulation is not a number (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGraphics)";
    case DropFileProblem::node: return "the node is not a whole number";
    }
    return {};
}

std::int64_t callLengthMs(const DropFile& dropFile) {
    // The 64-bit factor matters: 99999 minutes are 5,999,940,000 ms, too many for a 32-bit int. 30
    // minutes give 1,800,000 - 60,000 = 1,740,000 ms, and one minute or less gives 0, not a
    // negative length.
    const std::int64_t left = dropFile.minutesLeft * msPerMinute;
    return left > noticeLeadMs ? left - noticeLeadMs : 0;
}

}  // namespace mvgen
