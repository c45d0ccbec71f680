/*
 * Checks how the bytes of a drop file become minutes left, emulation and node, and how those
 * minutes become a call length. The helpers build an eleven-line file and join it with a chosen
 * line end, so a case varies just the values under test. One table holds files that must parse,
 * another holds files that must fail with a given problem and line number. The last test skips
 * parsing and sets the minutes directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/drop_file.hpp"

namespace mvgen {
namespace {

// A drop file as BBS software writes it, with the three lines mvgen reads
// set; the others hold what a board puts there.
std::vector<std::string> dropLines(const std::string& minutesLeft, const std::string& emulation,
                                   const std::string& node) {
    return {"2",         "0",           "38400", "Lighthouse BBS 1.0",
            "17",        "Ann Example", "annex", "30",
            minutesLeft, emulation,     node};
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string bytes;
    // The end follows the last line too, which is why the case without a final line end has to cut
    // it off afterwards.
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

TEST(DropFile, ReadsTheTimeLeftTheEmulationAndTheNode) {
    struct Case {
        const char* what;
        std::string bytes;
        int minutesLeft;
        DropFileEmulation emulation;
        int node;
    };
    std::string unended = joined(dropLines("5", "1", "3"), "\r\n");
    // Drops the final CR LF, two bytes, so the file stops right after the node's "3".
    unended.resize(unended.size() - 2);
    const std::vector<Case> cases{
        {"CR LF", joined(dropLines("45", "0", "2"), "\r\n"), 45, DropFileEmulation::ascii, 2},
        {"LF", joined(dropLines("45", "1", "2"), "\n"), 45, DropFileEmulation::ansi, 2},
        {"Avatar", joined(dropLines("45", "2", "2"), "\n"), 45, DropFileEmulation::ansi, 2},
        {"RIP", joined(dropLines("45", "3", "2"), "\n"), 45, DropFileEmulation::ansi, 2},
        {"MaxGraphics", joined(dropLines("45", "4", "2"), "\n"), 45, DropFileEmulation::ansi, 2},
        {"last line without its end", unended, 5, DropFileEmulation::ansi, 3},
        {"blanks around the numbers", joined(dropLines(" 0 ", "\t0", "12 "), "\r\n"), 0,
         DropFileEmulation::ascii, 12},
        {"lines after the 11th", joined(dropLines("32767", "1", "1"), "\r\n") + "extra\r\n", 32767,
         DropFileEmulation::ansi, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DropFileReading reading = parseDropFile(c.bytes);
        // The values count only when no problem was found, so a failure here ends the test before
        // they are compared.
        ASSERT_EQ(reading.problem, DropFileProblem::none) << describeDropFileProblem(reading);
        EXPECT_EQ(reading.values.minutesLeft, c.minutesLeft);
        EXPECT_EQ(reading.values.emulation, c.emulation);
        EXPECT_EQ(reading.values.node, c.node);
    }
}

TEST(DropFile, NamesTheFirstProblemAndItsLine) {
    struct Case {
        const char* what;
        std::string bytes;
        DropFileProblem problem;
        int line;
    };
    std::vector<std::string> longName = dropLines("30", "1", "1");
    longName[5] = std::string(256, 'x');
    const std::vector<Case> cases{
        {"empty", "", DropFileProblem::tooShort, 0},
        {"ten lines", joined(std::vector<std::string>(10, "1"), "\r\n"), DropFileProblem::tooShort,
         0},
        {"time left not a number", joined(dropLines("ten", "1", "1"), "\r\n"),
         DropFileProblem::timeLeft, 9},
        {"time left negative", joined(dropLines("-5", "1", "1"), "\r\n"), DropFileProblem::timeLeft,
         9},
        {"time left empty", joined(dropLines("", "1", "1"), "\r\n"), DropFileProblem::timeLeft, 9},
        {"time left of six digits", joined(dropLines("100000", "1", "1"), "\r\n"),
         DropFileProblem::timeLeft, 9},
        {"emulation a word", joined(dropLines("30", "ANSI", "1"), "\r\n"),
         DropFileProblem::emulation, 10},
        {"node with a path in it", joined(dropLines("30", "1", "../1"), "\r\n"),
         DropFileProblem::node, 11},
        {"a line of 256 bytes", joined(longName, "\r\n"), DropFileProblem::lineTooLong, 6},
        {"larger than any drop file", std::string(maxDropFileBytes + 1, '\n'),
         DropFileProblem::tooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DropFileReading reading = parseDropFile(c.bytes);
        EXPECT_EQ(reading.problem, c.problem);
        EXPECT_EQ(reading.line, c.line);
        // Only the presence of a description is checked, so its wording can change freely.
        EXPECT_FALSE(describeDropFileProblem(reading).empty());
    }
}

TEST(DropFile, TheCallEndsAMinuteBeforeTheCallersTimeRunsOut) {
    const std::vector<std::pair<int, std::int64_t>> cases{
        {0, 0}, {1, 0}, {2, 60'000}, {60, 59 * 60'000}, {32767, 32766LL * 60'000}};
    for (const auto& [minutes, length] : cases) {
        DropFile dropFile;
        dropFile.minutesLeft = minutes;
        // One minute is held back and the result stops at zero: 2 minutes give 60,000 ms, while 1
        // and 0 both give 0.
        EXPECT_EQ(callLengthMs(dropFile), length) << minutes << " minutes left";
    }
}

}  // namespace
}  // namespace mvgen
