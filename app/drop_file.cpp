/*
 * Extracts the time left, the terminal kind and the node from a drop file's bytes, without
 * touching the file system. parseDropFile cuts the bytes into lines, picks the layout whose mark
 * the content shows, and fetches the values from the line numbers in that layout. The first check
 * that fails ends the parse with a problem, its line and the format, from which
 * describeDropFileProblem builds a message. The lines are views into the caller's bytes, which
 * must stay alive during the parse; the result holds plain values only.
 */
#include "app/drop_file.hpp"

#include <algorithm>
#include <vector>

namespace mvgen {

namespace {

// Where a format keeps what mvgen reads; lines count from 1.
struct DropFileLayout {
    DropFileFormat format;
    std::size_t lines;  // the fewest lines a file of the format has
    std::size_t timeLeftLine;
    std::size_t emulationLine;
    std::size_t nodeLine;  // 0: the format holds no node
};

// In the order of the fields: 11 lines at least, time left on 9, emulation on 10, node on 11. No
// line number may exceed the line count, because parseDropFile checks only the count before it
// indexes with the others.
constexpr DropFileLayout door32SysLayout{DropFileFormat::door32Sys, 11, 9, 10, 11};
// The 52-line DOOR.SYS begins with the 31 lines of the older one.
constexpr DropFileLayout doorSysLayout{DropFileFormat::doorSys, 31, 19, 20, 4};
constexpr DropFileLayout dorinfoDefLayout{DropFileFormat::dorinfoDef, 13, 12, 10, 0};
const DropFileLayout& layoutFor(DropFileFormat format) {
    switch (format) {
    case DropFileFormat::door32Sys: return door32SysLayout;
    case DropFileFormat::doorSys: return doorSysLayout;
    case DropFileFormat::dorinfoDef: return dorinfoDefLayout;
    }
    return door32SysLayout;
}
// DOOR.SYS has the longest layout, so splitting can stop at its 31 lines before the format is
// known. A format with more lines would have to take its place here.
constexpr std::size_t mostLinesRead = doorSysLayout.lines;
// The lines whose content tells the formats apart.
constexpr std::size_t firstLine = 1;
constexpr std::size_t dorinfoPortLine = 4;

// Five digits hold every number the formats' writers use (32767 minutes
// for a caller without a limit, say) and keep the values in an int.
constexpr std::size_t maxDigits = 5;
constexpr std::int64_t noticeLeadMs = 60'000;
constexpr std::int64_t msPerMinute = 60'000;

// The default format serves problems found before the format is known; the messages for those do
// not use it.
DropFileReading problemAt(DropFileProblem problem, std::size_t line,
                          DropFileFormat format = DropFileFormat::door32Sys) {
    DropFileReading reading;
    reading.problem = problem;
    reading.line = static_cast<int>(line);
    reading.values.format = format;
    return reading;
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole number of up to five digits, nothing else; -1 otherwise.
int wholeNumber(std::string_view text) {
    const std::string_view digits = trimmed(text);
    // A blank line is trimmed to nothing and refused by isDigits, so it gives -1 and not 0. " 30 "
    // gives 30, while "-5", "3.5" and "123456" give -1. No valid result is negative, so callers
    // test for that alone.
    if (digits.size() > maxDigits || !isDigits(digits)) return -1;
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

// ASCII only, so the result does not depend on the locale as that of std::toupper does.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    // Only text is raised to capitals, so word has to be passed in capitals to match at all.
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upper(text[i]) != word[i]) return false;
    return true;
}

bool isWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() && startsWithWord(text, word);
}

// "COM1", "COM1:", "com0:": a serial port as the formats name it.
bool isSerialPort(std::string_view text) {
    text = trimmed(text);
    if (!startsWithWord(text, "COM")) return false;
    text.remove_prefix(3);
    if (text.ends_with(':')) text.remove_suffix(1);
    // One to three digits must be left: "COM1:" leaves "1" and passes, "COM:" leaves nothing and
    // "COMPUTER" leaves letters, so both fail.
    return text.size() <= 3 && isDigits(text);
}

// Up to `count` lines, without their line ends; line lengths are not
// weighed yet.
std::vector<std::string_view> splitLines(std::string_view bytes, std::size_t count) {
    std::vector<std::string_view> lines;
    while (!bytes.empty() && lines.size() < count) {
        // Without a line end, end is npos: substr takes all the rest and the bytes are used up, so
        // an unfinished last line counts. "a\r\nb" and "a\r\nb\r\n" both give two lines, as
        // nothing is added after the final line end.
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

const DropFileLayout* layoutOf(const std::vector<std::string_view>& lines) {
    if (lines.size() >= firstLine && isSerialPort(lines[firstLine - 1])) return &doorSysLayout;
    if (lines.size() >= dorinfoPortLine && isSerialPort(lines[dorinfoPortLine - 1]))
        return &dorinfoDefLayout;
    if (lines.size() >= firstLine && wholeNumber(lines[firstLine - 1]) >= 0)
        return &door32SysLayout;
    return nullptr;
}

// DOOR.SYS names the graphics mode: GR graphics, NG none, 7E seven-bit
// text; RIP, which some boards write there, understands ANSI. The other two
// formats give a number, 0 for plain text. -1: neither.
int emulationCode(DropFileFormat format, std::string_view text) {
    // All formats come down to one scale: 0 is plain text, anything above it ANSI, a negative
    // value unreadable. A 3 in DOOR32.SYS therefore counts as ANSI.
    if (format != DropFileFormat::doorSys) return wholeNumber(text);
    text = trimmed(text);
    if (isWord(text, "NG") || isWord(text, "7E")) return 0;
    if (isWord(text, "GR") || isWord(text, "RIP")) return 1;
    return -1;
}

// The N of DORINFON.DEF, in any case and after any directory; 1 for any
// other name.
int nodeOfDorinfoName(std::string_view fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    constexpr std::string_view prefix = "DORINFO";
    constexpr std::string_view suffix = ".DEF";
    // Prefix and suffix take 11 characters, so "DORINFO.DEF" has no room for a number and gives 1.
    // "/bbs/dorinfo12.def" leaves "12" and gives 12; "DORINFOX.DEF" passes here, but its "X" is no
    // number, so it gives 1 as well.
    if (fileName.size() <= prefix.size() + suffix.size() || !startsWithWord(fileName, prefix) ||
        !isWord(fileName.substr(fileName.size() - suffix.size()), suffix))
        return 1;
    const int node = wholeNumber(
        fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size()));
    return node >= 0 ? node : 1;
}

}  // namespace

DropFileReading parseDropFile(std::string_view bytes, std::string_view fileName) {
    if (bytes.size() > maxDropFileBytes) return problemAt(DropFileProblem::tooLarge, 0);
    const std::vector<std::string_view> lines = splitLines(bytes, mostLinesRead);
    const DropFileLayout* found = layoutOf(lines);
    if (found == nullptr) return problemAt(DropFileProblem::unknownFormat, 0);
    const DropFileLayout& layout = *found;
    // Lengths are checked before the line count, so an overlong line is reported even in a file
    // that is also too short. Lines past the layout's last are not checked.
    const std::size_t read = std::min(lines.size(), layout.lines);
    for (std::size_t line = 1; line <= read; ++line) {
        if (lines[line - 1].size() > maxDropFileLineBytes)
            return problemAt(DropFileProblem::lineTooLong, line, layout.format);
    }
    // Past this point each line number of the layout lies within lines, so the indexing below
    // needs no test of its own.
    if (lines.size() < layout.lines) return problemAt(DropFileProblem::tooShort, 0, layout.format);
    DropFileReading reading;
    reading.values.format = layout.format;
    reading.values.minutesLeft = wholeNumber(lines[layout.timeLeftLine - 1]);
    if (reading.values.minutesLeft < 0)
        return problemAt(DropFileProblem::timeLeft, layout.timeLeftLine, layout.format);
    const int emulation = emulationCode(layout.format, lines[layout.emulationLine - 1]);
    if (emulation < 0)
        return problemAt(DropFileProblem::emulation, layout.emulationLine, layout.format);
    reading.values.emulation = emulation == 0 ? DropFileEmulation::ascii : DropFileEmulation::ansi;
    // nodeOfDorinfoName falls back to 1, so a negative node can come only from a line, and the
    // problem reported below has a real line number.
    reading.values.node = layout.nodeLine == 0 ? nodeOfDorinfoName(fileName)
                                               : wholeNumber(lines[layout.nodeLine - 1]);
    if (reading.values.node < 0)
        return problemAt(DropFileProblem::node, layout.nodeLine, layout.format);
    return reading;
}

const char* dropFileFormatName(DropFileFormat format) {
    switch (format) {
    case DropFileFormat::door32Sys: return "DOOR32.SYS";
    case DropFileFormat::doorSys: return "DOOR.SYS";
    case DropFileFormat::dorinfoDef: return "DORINFO1.DEF";
    }
    return "";
}

std::string describeDropFileProblem(const DropFileReading& reading) {
    const std::string format = dropFileFormatName(reading.values.format);
    switch (reading.problem) {
    case DropFileProblem::none: return {};
    case DropFileProblem::tooLarge:
        return "not a drop file: larger than one (more than " + std::to_string(maxDropFileBytes) +
               " bytes)";
    case DropFileProblem::unknownFormat:
        return "not a drop file: neither DOOR.SYS (a COM port on line 1), DORINFO1.DEF (a COM "
               "port on line 4) nor DOOR32.SYS (a number on line 1)";
    case DropFileProblem::lineTooLong:
        return "a line of more than " + std::to_string(maxDropFileLineBytes) + " bytes; a " +
               format + " drop file has short lines";
    case DropFileProblem::tooShort:
        // The count comes from the layout table, so a DOOR.SYS cut short is described as "fewer
        // than 31 lines".
        return "not a " + format + " drop file: fewer than " +
               std::to_string(layoutFor(reading.values.format).lines) + " lines";
    case DropFileProblem::timeLeft:
        return "the caller's time left is not a whole number of minutes";
    case DropFileProblem::emulation:
        switch (reading.values.format) {
        case DropFileFormat::door32Sys:
            return "the emulation is not a number (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 "
                   "MaxGraphics)";
        case DropFileFormat::doorSys: return "the graphics mode is none of GR, NG, 7E and RIP";
        case DropFileFormat::dorinfoDef:
            return "the graphics are not a number (0 ASCII, 1 or 2 ANSI)";
        }
        return {};
    case DropFileProblem::node: return "the node is not a whole number";
    }
    return {};
}

std::int64_t callLengthMs(const DropFile& dropFile) {
    // msPerMinute makes the product 64 bits wide: 99999 minutes are 5999940000 ms, too many for 32
    // bits. 30 minutes give 1800000 - 60000 = 1740000. One minute or less gives 0, not a negative
    // length, which doorSettings reads as no limit.
    const std::int64_t left = dropFile.minutesLeft * msPerMinute;
    return left > noticeLeadMs ? left - noticeLeadMs : 0;
}

}  // namespace mvgen
