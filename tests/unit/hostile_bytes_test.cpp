// Bytes that hostile input is made of, at the places where they once went
// wrong: stray UTF-8 bytes that arrive as keys of their own, C1 control
// characters on a terminal, NUL bytes in a number, control bytes inside a
// UTF-8 character of a redirected line.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/answers.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "console/redirected.hpp"

namespace mvgen {
namespace {

const std::string replacement = "\xEF\xBF\xBD";
const TerminalCapabilities xterm = xtermCapabilities();

KeyPress named(Key key) { return KeyPress{key, {}, 0}; }

struct TornCase {
    const char* name;
    std::vector<KeyPress> keys;
    std::string text;
    std::size_t characters;
    std::size_t position;
};

TEST(HostileBytes, BytesTypedApartThatFormOneCharacterCountAsOne) {
    const std::vector<TornCase> cases{
        {"two-byte character, one byte at a time",
         {byteKey(0xC3), byteKey(0xA9)},
         "\xC3\xA9",
         1,
         1},
        {"three-byte character",
         {byteKey(0xE2), byteKey(0x82), byteKey(0xAC)},
         "\xE2\x82\xAC",
         1,
         1},
        {"deleting what stood between",
         {byteKey(0xC3), byteKey('x'), byteKey(0xA9), named(Key::left), byteKey(0x7F)},
         "\xC3\xA9",
         1,
         1},
        {"lead byte inserted before its continuation",
         {byteKey(0xA9), named(Key::home), named(Key::insert), byteKey(0xC3)},
         "\xC3\xA9",
         1,
         1},
        {"bytes that form nothing stay apart",
         {byteKey(0xC3), byteKey('A'), byteKey(0xA9)},
         "\xC3"
         "A\xA9",
         3,
         3},
    };
    for (const TornCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor{TextRules::utf8Columns};
        ScreenModel prompted = terminalScreen(xterm, 80, TextRules::utf8Columns);
        prompted.column = 10;
        LineView view = startLineView(prompted);
        std::string out;
        for (const KeyPress& key : c.keys)
            appendLineUpdate(view, editor, applyKey(editor, key), out);
        EXPECT_EQ(editor.text, c.text);
        EXPECT_EQ(characterTotal(editor), c.characters);
        EXPECT_EQ(editor.position, c.position);
        EXPECT_EQ(view.cursorCell, view.startCell + static_cast<int>(c.position));
    }
}

TEST(HostileBytes, TerminalShowsBrokenBytesAndC1ControlsAsReplacement) {
    struct Shown {
        std::string character;
        std::string onTerminal;
    };
    const std::vector<Shown> cases{
        {"\x80", replacement},     {"\xC3", replacement},
        {"\xFF", replacement},     {"\xC2\x9B", replacement},  // CSI
        {"\xC2\x80", replacement}, {"\xC2\xA0", "\xC2\xA0"},   // no-break space is printable
        {"\xC3\xA9", "\xC3\xA9"},  {"a", "a"},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.character);
        EXPECT_EQ(shownCharacter(OutputKind::terminal, c.character), c.onTerminal);
        // A transcript keeps the answer's bytes as they are.
        EXPECT_EQ(shownCharacter(OutputKind::plain, c.character), c.character);
    }

    // Both ways an answer reaches the terminal: echoed while typed, and
    // written back on a review screen.
    LineEditor editor{TextRules::utf8Columns};
    ScreenModel screen = terminalScreen(xterm, 80, TextRules::utf8Columns);
    LineView view = startLineView(screen);
    KeyPress csi{Key::character, {'\xC2', '\x9B'}, 2};
    std::string echoed;
    for (const KeyPress& key : {csi, byteKey('2'), byteKey('J'), byteKey(0xC3)}) {
        appendLineUpdate(view, editor, applyKey(editor, key), echoed);
    }
    EXPECT_EQ(echoed, replacement + "2J" + replacement);
    std::string written;
    appendWrapped(screen, editor.text, written);
    EXPECT_EQ(written, replacement + "2J" + replacement);
    EXPECT_EQ(screen.column, 5);
}

TEST(HostileBytes, NulInANumberIsACharacterNotTheEnd) {
    using namespace std::string_view_literals;
    for (const std::string_view line : {"\0"sv, "3\0"sv, "3\0x"sv, " \0 3"sv, "&H\0"sv}) {
        SCOPED_TRACE(testing::PrintToString(std::string(line)));
        EXPECT_EQ(parseNumber(line).verdict, LineVerdict::redo);
    }
}

TEST(HostileBytes, DroppedControlBytesAreGoneBeforeCharactersCount) {
    // Without the SOH the two bytes are one character, so the TAB that
    // follows fills up to column 8 from column 2.
    const std::string raw = "\xC3\x01\xA9\tX";
    const std::string expected = "\xC3\xA9       X";
    EXPECT_EQ(cleanRedirectedLine(raw, TextRules::utf8Columns), expected);

    RedirectedInput input{TextRules::utf8Columns};
    addRedirectedBytes(input, raw + "\n");
    std::string line;
    ASSERT_EQ(takeRedirectedLine(input, true, line), TakeStatus::taken);
    EXPECT_EQ(line, expected);
}

}  // namespace
}  // namespace mvgen
