// The terminal entries as the program reads them: what each common TERM
// lets the editor use, and the plain baseline where no entry answers.

#include <gtest/gtest.h>

#include <string>

#include "console/terminal/terminfo.hpp"

namespace mvgen {
namespace {

struct EntryCase {
    const char* term;
    TerminalEntry entry;
    const char* toColumnAt10;  // hpa for column 10 (counted from 1), "" when missing
    const char* insert3;       // ich for three cells
    const char* deleteOne;     // dch1
    const char* eraseToRowEnd;
    LastColumn lastColumn;
    bool movesLeft;
    const char* keyInsert;
    const char* keyDelete;
};

class TerminfoTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TerminfoTest, EntryGivesWhatTheTerminalCanDo) {
    const EntryCase& c = GetParam();
    const LookedUpTerminal looked = lookUpTerminal(c.term);
    const TerminalCapabilities& caps = looked.capabilities;
    EXPECT_EQ(looked.entry, c.entry);
    EXPECT_EQ(expandCounted(caps.toColumn, 10 - 1), c.toColumnAt10);
    EXPECT_EQ(expandCounted(caps.insertCells, 3), c.insert3);
    EXPECT_EQ(caps.deleteCell, c.deleteOne);
    // Padding ($<3> in the VT100 entry) is never sent.
    EXPECT_EQ(caps.eraseToRowEnd, c.eraseToRowEnd);
    EXPECT_EQ(caps.lastColumn, c.lastColumn);
    EXPECT_EQ(canMoveLeft(caps), c.movesLeft);
    EXPECT_EQ(caps.keyInsert, c.keyInsert);
    EXPECT_EQ(caps.keyDelete, c.keyDelete);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminfoTest,
    ::testing::Values(EntryCase{"xterm", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::waits, true, "\x1b[2~", "\x1b[3~"},
                      EntryCase{"vt100", TerminalEntry::found, "", "", "", "\x1b[K",
                                LastColumn::waits, true, "", ""},
                      EntryCase{"vt220", TerminalEntry::found, "", "\x1b[3@", "\x1b[P", "\x1b[K",
                                LastColumn::waits, true, "\x1b[2~", "\x1b[3~"},
                      EntryCase{"ansi", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[L", ""},
                      // Its column move ends in a backquote, and Del sends 0x7F.
                      EntryCase{"cons25", TerminalEntry::found, "\x1b[10`", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[L", "\x7f"},
                      EntryCase{"dumb", TerminalEntry::found, "", "", "", "", LastColumn::wraps,
                                false, "", ""},
                      EntryCase{nullptr, TerminalEntry::noTerm, "", "", "", "\x1b[K",
                                LastColumn::unknown, true, "", ""},
                      EntryCase{"no-such-terminal-here", TerminalEntry::unknown, "", "", "",
                                "\x1b[K", LastColumn::unknown, true, "", ""}),
    [](const ::testing::TestParamInfo<EntryCase>& param) {
        std::string name = param.param.term == nullptr ? "unset" : param.param.term;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

// The xterm that the screen model assumes when it names no terminal is the
// one the terminfo entry describes.
TEST(Terminfo, AssumedXtermIsTheEntry) {
    EXPECT_TRUE(lookUpTerminal("xterm").capabilities == xtermCapabilities());
}

}  // namespace
}  // namespace mvgen
