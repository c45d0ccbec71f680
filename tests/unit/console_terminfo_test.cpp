// The terminal entries as the program reads them: what each common TERM
// lets the editor use, and the plain baseline where no entry answers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/screen.hpp"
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
    const char* keyEnd;
};

class TerminfoTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TerminfoTest, EntryGivesWhatTheTerminalCanDo) {
    const EntryCase& c = GetParam();
    const LookedUpTerminal looked = lookUpTerminal(c.term, MVGEN_OWN_TERMINFO);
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
    EXPECT_EQ(caps.keyEnd, c.keyEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminfoTest,
    ::testing::Values(EntryCase{"xterm", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::waits, true, "\x1b[2~", "\x1b[3~", "\x1bOF"},
                      EntryCase{"vt100", TerminalEntry::found, "", "", "", "\x1b[K",
                                LastColumn::waits, true, "", "", ""},
                      EntryCase{"vt220", TerminalEntry::found, "", "\x1b[3@", "\x1b[P", "\x1b[K",
                                LastColumn::waits, true, "\x1b[2~", "\x1b[3~", ""},
                      // Backspace is BS and Delete has no sequence: DEL is Delete.
                      EntryCase{"ansi", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[L", "\x7f", ""},
                      EntryCase{"pcansi", TerminalEntry::found, "", "", "\x1b[P", "\x1b[K",
                                LastColumn::wraps, true, "", "\x7f", ""},
                      // Its column move ends in a backquote, and Del sends 0x7F.
                      EntryCase{"cons25", TerminalEntry::found, "\x1b[10`", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[L", "\x7f", "\x1b[F"},
                      // Not in the system's database: the entry that comes with mvgen.
                      EntryCase{"syncterm", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[@", "\x7f", "\x1b[K"},
                      EntryCase{"ansi-bbs", TerminalEntry::found, "\x1b[10G", "\x1b[3@", "\x1b[P",
                                "\x1b[K", LastColumn::wraps, true, "\x1b[@", "\x7f", "\x1b[K"},
                      EntryCase{"dumb", TerminalEntry::found, "", "", "", "", LastColumn::wraps,
                                false, "", "", ""},
                      // A teletype's entry (hc) is read like any other; it never wraps.
                      EntryCase{"tty33", TerminalEntry::found, "", "", "", "", LastColumn::waits,
                                false, "", "", ""},
                      EntryCase{nullptr, TerminalEntry::noTerm, "", "", "", "\x1b[K",
                                LastColumn::unknown, true, "", "", ""},
                      EntryCase{"no-such-terminal-here", TerminalEntry::unknown, "", "", "",
                                "\x1b[K", LastColumn::unknown, true, "", "", ""}),
    [](const ::testing::TestParamInfo<EntryCase>& param) {
        std::string name = param.param.term == nullptr ? "unset" : param.param.term;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

// A key that the terminal's entry names is that key, before what its bytes
// mean otherwise: apple2e's Right is ^U and its Up ^K (which erase the line
// elsewhere), and a VT52 (xterm's VT52 mode), whose entry names no Home or
// End, sends them as ESC H and ESC F. Enter and the break keys stay theirs.
TEST(Terminfo, EntryKeysDecodeAsTheirKeys) {
    struct Case {
        const char* term;
        std::string_view bytes;
        Key key;
    };
    const Case cases[] = {
        {"apple2e", "\x15", Key::right},
        {"apple2e", "\x0b", Key::up},
        {"apple2e", "\x08", Key::left},
        {"apple2e", "\n", Key::down},
        {"apple2e", "\x01", Key::ctrlA},
        {"apple2e", "\x03", Key::ctrlC},
        {"apple2e", "\r", Key::enter},
        {"vt52", "\x1bH", Key::home},
        {"vt52",
         "\x1b"
         "F",
         Key::end},
        {"vt52",
         "\x1b"
         "C",
         Key::right},
        {"vt52",
         "\x1b"
         "A",
         Key::up},
        {"vt52", "\x1c", Key::ctrlBackslash},
        // Without the entry ESC H is a lone Esc and an H.
        {"xterm", "\x1bH", Key::escape},
        {"xterm", "\x15", Key::ctrlU},
    };
    for (const Case& c : cases) {
        const LookedUpTerminal looked = lookUpTerminal(c.term, MVGEN_OWN_TERMINFO);
        ASSERT_EQ(looked.entry, TerminalEntry::found) << c.term;
        KeyDecoder decoder{TextRules::utf8Columns};
        decoder.terminal = &looked.capabilities;
        std::vector<KeyPress> keys;
        for (const char b : c.bytes) feedKeyByte(decoder, static_cast<unsigned char>(b), keys);
        flushPendingKeys(decoder, keys);
        ASSERT_FALSE(keys.empty()) << c.term;
        EXPECT_EQ(static_cast<int>(keys.front().key), static_cast<int>(c.key))
            << c.term << " " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(keys.size(), c.key == Key::escape ? 2U : 1U) << c.term;
    }
}

// A line that reports no size lays out the width of the terminal's entry:
// a teletype's 72 columns; a terminal whose entry gives none, 80.
TEST(Terminfo, NoReportedSizeTakesTheEntrysColumns) {
    const struct {
        const char* term;
        int width;
    } cases[] = {{"tty33", 72}, {"xterm", 80}, {nullptr, 80 - 1}};
    for (const auto& c : cases) {
        const LookedUpTerminal looked = lookUpTerminal(c.term, MVGEN_OWN_TERMINFO);
        ScreenModel screen = terminalScreen(looked.capabilities, 0, TextRules::utf8Columns);
        EXPECT_EQ(screen.width, c.width) << (c.term != nullptr ? c.term : "no TERM");
        resizeScreen(screen, 40);
        resizeScreen(screen, 0);
        EXPECT_EQ(screen.width, c.width) << (c.term != nullptr ? c.term : "no TERM");
    }
}

// The xterm that the tests draw on is the one its terminfo entry describes.
TEST(Terminfo, AssumedXtermIsTheEntry) {
    EXPECT_TRUE(lookUpTerminal("xterm", "").capabilities == xtermCapabilities());
}

// The program's own entries are looked in only where the system has none,
// and the caller's TERMINFO stays as it was.
TEST(Terminfo, OwnEntriesOnlyWhereTheSystemHasNone) {
    EXPECT_EQ(lookUpTerminal("syncterm", "").entry, TerminalEntry::unknown);
    ASSERT_EQ(setenv("TERMINFO", "/nonexistent", 1), 0);
    EXPECT_EQ(lookUpTerminal("syncterm", MVGEN_OWN_TERMINFO).entry, TerminalEntry::found);
    EXPECT_STREQ(std::getenv("TERMINFO"), "/nonexistent");
    ASSERT_EQ(unsetenv("TERMINFO"), 0);
    EXPECT_TRUE(lookUpTerminal("xterm", MVGEN_OWN_TERMINFO).capabilities == xtermCapabilities());
}

}  // namespace
}  // namespace mvgen
