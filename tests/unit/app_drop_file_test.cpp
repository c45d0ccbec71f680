#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/drop_file.hpp"

namespace mvgen {
namespace {

// Drop files as BBS software writes them, built from each format's line
// layout, with the lines mvgen reads set; the others hold what a board puts
// there.
std::vector<std::string> door32Lines(const std::string& minutesLeft, const std::string& emulation,
                                     const std::string& node) {
    return {"2",         "0",           "38400", "Lighthouse BBS 1.0",
            "17",        "Ann Example", "annex", "30",
            minutesLeft, emulation,     node};
}

constexpr const char* password = "Tr0ub4dor&3";

// 31 lines; `longer` adds the 21 lines of the 52-line kind.
std::vector<std::string> doorSysLines(const std::string& node, const std::string& minutesLeft,
                                      const std::string& graphics, bool longer = false) {
    std::vector<std::string> lines{"COM1:",
                                   "38400",
                                   "8",
                                   node,
                                   "38400",
                                   "Y",
                                   "N",
                                   "Y",
                                   "Y",
                                   "Ann Example",
                                   "Harbour Town, ST",
                                   "555-0100",
                                   "555-0101",
                                   password,
                                   "30",
                                   "12",
                                   "01/04/27",
                                   "2700",
                                   minutesLeft,
                                   graphics,
                                   "24",
                                   "N",
                                   "1,2,3",
                                   "1",
                                   "12/31/99",
                                   "17",
                                   "Z",
                                   "0",
                                   "0",
                                   "0",
                                   "9999"};
    if (longer) {
        const std::vector<std::string> more{"03/15/70",   "C:\\BBS", "C:\\BBS\\GEN",
                                            "Pat Keeper", "annex",   "00:00",
                                            "Y",          "Y",       "Y",
                                            "7",          "0",       "01/03/27",
                                            "21:50",      "21:10",   "9999",
                                            "0",          "0",       "0",
                                            "",           "1",       "0"};
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

std::vector<std::string> dorinfoLines(const std::string& graphics, const std::string& minutesLeft) {
    return {"Lighthouse BBS",
            "Pat",
            "Keeper",
            "COM1",
            "38400 BAUD,N,8,1",
            "0",
            "ANN",
            "EXAMPLE",
            "HARBOUR TOWN, ST",
            graphics,
            "30",
            minutesLeft,
            "-1"};
}

// Puts the end after the last line too; a case that needs an unended file has to cut it off again.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + end;
    return bytes;
}

// The format is expected to follow from the content, not the name: the last two cases carry
// another format's name and are still recognised. The name counts only for the node of a DORINFO
// file.
TEST(DropFile, ReadsTheTimeLeftTheEmulationAndTheNodeOfEachFormat) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        DropFileFormat format;
        int minutesLeft;
        DropFileEmulation emulation;
        int node;
    };
    using enum DropFileFormat;
    using enum DropFileEmulation;
    // Cuts the two bytes of the final CR LF, so the file stops right after the node's "3", which
    // must still be read as node 3.
    std::string unended = joined(door32Lines("5", "1", "3"));
    unended.resize(unended.size() - 2);
    // Lower-case port and graphics mode must give the same result as upper case; the changed port
    // also has the digit 0 instead of 1.
    std::vector<std::string> lowerPort = doorSysLines("4", "45", "gr");
    lowerPort[0] = "com0:";
    // In DOOR32.SYS emulation 0 gives ascii and 1 to 4 give ansi; in DOOR.SYS "GR" and "RIP" give
    // ansi, "NG" and "7E" ascii. For DORINFO the digits in the last part of the path are the node,
    // whatever the letter case: "/bbs/node3/dorinfo3.def" gives 3 and "DORINFO12.DEF" gives 12,
    // while "drop.def" falls back to 1.
    const std::vector<Case> cases{
        {"DOOR32.SYS, CR LF", joined(door32Lines("45", "0", "2")), "door32.sys", door32Sys, 45,
         ascii, 2},
        {"DOOR32.SYS, LF", joined(door32Lines("45", "1", "2"), "\n"), "door32.sys", door32Sys, 45,
         ansi, 2},
        {"DOOR32.SYS, Avatar", joined(door32Lines("45", "2", "2")), "x", door32Sys, 45, ansi, 2},
        {"DOOR32.SYS, RIP", joined(door32Lines("45", "3", "2")), "x", door32Sys, 45, ansi, 2},
        {"DOOR32.SYS, MaxGraphics", joined(door32Lines("45", "4", "2")), "x", door32Sys, 45, ansi,
         2},
        {"DOOR32.SYS, last line without its end", unended, "x", door32Sys, 5, ansi, 3},
        {"DOOR32.SYS, blanks around the numbers", joined(door32Lines(" 0 ", "\t0", "12 ")), "x",
         door32Sys, 0, ascii, 12},
        {"DOOR32.SYS, lines after the 11th", joined(door32Lines("32767", "1", "1")) + "extra\r\n",
         "x", door32Sys, 32767, ansi, 1},
        {"DOOR.SYS, 31 lines, graphics", joined(doorSysLines("4", "45", "GR")), "DOOR.SYS", doorSys,
         45, ansi, 4},
        {"DOOR.SYS, 52 lines, no graphics", joined(doorSysLines("12", "0", "NG", true), "\n"),
         "DOOR.SYS", doorSys, 0, ascii, 12},
        {"DOOR.SYS, seven-bit", joined(doorSysLines("1", "30", "7E")), "x", doorSys, 30, ascii, 1},
        {"DOOR.SYS, RIP", joined(doorSysLines("1", "30", "RIP")), "x", doorSys, 30, ansi, 1},
        {"DOOR.SYS, lower case", joined(lowerPort), "x", doorSys, 45, ansi, 4},
        {"DORINFO1.DEF, ASCII", joined(dorinfoLines("0", "45")), "DORINFO1.DEF", dorinfoDef, 45,
         ascii, 1},
        {"DORINFO1.DEF, ANSI", joined(dorinfoLines("1", "45")), "DORINFO1.DEF", dorinfoDef, 45,
         ansi, 1},
        {"DORINFO1.DEF, ANSI as 2", joined(dorinfoLines("2", "45"), "\n"), "DORINFO1.DEF",
         dorinfoDef, 45, ansi, 1},
        {"DORINFO of node 3", joined(dorinfoLines("1", "20")), "/bbs/node3/dorinfo3.def",
         dorinfoDef, 20, ansi, 3},
        {"DORINFO of node 12", joined(dorinfoLines("1", "20")), "DORINFO12.DEF", dorinfoDef, 20,
         ansi, 12},
        {"DORINFO under another name", joined(dorinfoLines("1", "20")), "drop.def", dorinfoDef, 20,
         ansi, 1},
        {"DORINFO named as DOOR32.SYS", joined(dorinfoLines("1", "20")), "DOOR32.SYS", dorinfoDef,
         20, ansi, 1},
        {"DOOR.SYS named as DORINFO1.DEF", joined(doorSysLines("7", "20", "GR")), "DORINFO1.DEF",
         doorSys, 20, ansi, 7},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure message, since all the cases share the same
        // assertion lines.
        SCOPED_TRACE(c.what);
        const DropFileReading reading = parseDropFile(c.bytes, c.name);
        // An assertion, not an expectation: values are compared only after a successful reading,
        // and a failure here ends the test without running the later cases.
        ASSERT_EQ(reading.problem, DropFileProblem::none) << describeDropFileProblem(reading);
        EXPECT_EQ(reading.values.format, c.format);
        EXPECT_EQ(reading.values.minutesLeft, c.minutesLeft);
        EXPECT_EQ(reading.values.emulation, c.emulation);
        EXPECT_EQ(reading.values.node, c.node);
    }
}

TEST(DropFile, NamesTheFirstProblemAndItsLineAndNeverQuotesTheFile) {
    struct Case {
        const char* what;
        std::string bytes;
        DropFileProblem problem;
        int line;
    };
    using enum DropFileProblem;
    std::vector<std::string> longName = door32Lines("30", "1", "1");
    longName[5] = std::string(256, 'x');
    std::vector<std::string> longPassword = doorSysLines("1", "30", "GR");
    // 200 + 11 + 60 bytes make 271, longer than the 256 already refused above. With the marker in
    // the middle, a message that quoted the line in full would be caught.
    longPassword[13] = std::string(200, 'p') + password + std::string(60, 'p');
    // Kept as named lists because the cases below copy all but the last line, and both iterators
    // of such a range must come from the same vector. That gives 30 lines instead of 31, and 12
    // instead of 13.
    const std::vector<std::string> shortDoorSys = doorSysLines("1", "30", "GR");
    const std::vector<std::string> shortDorinfo = dorinfoLines("1", "30");
    // Most cases spoil one thing in an otherwise readable file, so the expected problem has a
    // single cause. The time left "100000" is refused, while "32767" is accepted in the test
    // above. The oversized file is one byte over maxDropFileBytes and consists of line ends only.
    const std::vector<Case> cases{
        {"empty", "", unknownFormat, 0},
        {"no format's mark", joined(std::vector<std::string>(31, password)), unknownFormat, 0},
        {"DOOR32.SYS of ten lines", joined(std::vector<std::string>(10, "1")), tooShort, 0},
        {"time left not a number", joined(door32Lines("ten", "1", "1")), timeLeft, 9},
        {"time left negative", joined(door32Lines("-5", "1", "1")), timeLeft, 9},
        {"time left empty", joined(door32Lines("", "1", "1")), timeLeft, 9},
        {"time left of six digits", joined(door32Lines("100000", "1", "1")), timeLeft, 9},
        {"emulation a word", joined(door32Lines("30", "ANSI", "1")), emulation, 10},
        {"node with a path in it", joined(door32Lines("30", "1", "../1")), node, 11},
        {"a line of 256 bytes", joined(longName), lineTooLong, 6},
        {"larger than any drop file", std::string(maxDropFileBytes + 1, '\n'), tooLarge, 0},
        {"DOOR.SYS of 30 lines", joined({shortDoorSys.begin(), shortDoorSys.end() - 1}), tooShort,
         0},
        {"DOOR.SYS node not a number", joined(doorSysLines("one", "30", "GR")), node, 4},
        {"DOOR.SYS time left not a number", joined(doorSysLines("1", "30m", "GR")), timeLeft, 19},
        {"DOOR.SYS graphics unknown", joined(doorSysLines("1", "30", "ANSI")), emulation, 20},
        {"DOOR.SYS graphics as a number", joined(doorSysLines("1", "30", "1")), emulation, 20},
        {"DOOR.SYS password line too long", joined(longPassword), lineTooLong, 14},
        {"DORINFO1.DEF of 12 lines", joined({shortDorinfo.begin(), shortDorinfo.end() - 1}),
         tooShort, 0},
        {"DORINFO1.DEF graphics a word", joined(dorinfoLines("ANSI", "30")), emulation, 10},
        {"DORINFO1.DEF time left not a number", joined(dorinfoLines("1", "")), timeLeft, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name stays "DOOR.SYS" even for the other formats' bytes, so a wrong name must not
        // change the problem or the line reported.
        const DropFileReading reading = parseDropFile(c.bytes, "DOOR.SYS");
        EXPECT_EQ(reading.problem, c.problem);
        EXPECT_EQ(reading.line, c.line);
        const std::string message = describeDropFileProblem(reading);
        EXPECT_FALSE(message.empty());
        // npos means the marker was not found. The check has substance where the input holds it,
        // as in the DOOR.SYS cases and the one made of 31 copies of it.
        EXPECT_EQ(message.find(password), std::string::npos) << message;
    }
}

// One minute is taken off before converting: 2 minutes left give (2 - 1) * 60,000 = 60,000 ms.
// With 1 or 0 minutes the length is 0 and does not go negative.
TEST(DropFile, TheCallEndsAMinuteBeforeTheCallersTimeRunsOut) {
    // The last pair uses the largest time left that the reading test accepts: 32,766 * 60,000 =
    // 1,965,960,000 ms.
    const std::vector<std::pair<int, std::int64_t>> cases{
        {0, 0}, {1, 0}, {2, 60'000}, {60, 59 * 60'000}, {32767, 32766LL * 60'000}};
    for (const auto& [minutes, length] : cases) {
        DropFile dropFile;
        dropFile.minutesLeft = minutes;
        EXPECT_EQ(callLengthMs(dropFile), length) << minutes << " minutes left";
    }
}

}  // namespace
}  // namespace mvgen
