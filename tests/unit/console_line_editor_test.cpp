// The line editor: what each key does to the line (applyKey), and what the
// terminal shows after the bytes of startLineView and appendLineUpdate,
// read back from libvterm's 80x24 screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/limits.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "console/editor/text.hpp"
#include "virtual_terminal.hpp"

namespace mvgen {
namespace {

// ---------------------------------------------------------------------------
// Keys and the line's invariants.

KeyPress named(Key key) { return KeyPress{key, {}, 0}; }

// Builds the key for one whole character. A single byte serves as its own key code, so 'a' gets
// code 0x61; a longer one gets Key::character, so é gets that code, the bytes C3 A9 and the length
// 2. RandomKeySequences relies on this split when it decides whether a key types something.
KeyPress character(std::string_view bytes) {
    KeyPress key{
        bytes.size() == 1 ? static_cast<Key>(static_cast<unsigned char>(bytes[0])) : Key::character,
        {},
        static_cast<std::uint8_t>(bytes.size())};
    // std::copy does not check the room in key.bytes, so callers must pass the bytes of one
    // character and not a longer text.
    std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    return key;
}

// Goes through byteKey instead of character(), so control bytes and bytes that are no whole
// character get the key that the product code gives them.
KeyPress byte(unsigned char b) { return byteKey(b); }

const KeyPress enterKey = byte('\r');
const KeyPress backspaceKey = byte(0x7F);
const KeyPress tabKey = byte('\t');

// Walks the line by its stored lengths and compares each with what characterLengthAt reads from
// the bytes. For "aé" the lengths are 1 and 2, and the sum runs 0, 1, 3, which must end at the
// text's size.
void expectInvariants(const LineEditor& editor) {
    EXPECT_LE(editor.text.size(), maxAnswerBytes);
    EXPECT_LE(editor.position, characterTotal(editor));
    std::size_t sum = 0;
    for (const std::uint8_t length : editor.lengths) {
        // These two checks are ASSERT and not EXPECT because the next line reads the text at sum;
        // going on after a wrong length could read past its end. ASSERT leaves this function only,
        // and the calling test runs on.
        ASSERT_GE(length, 1U);
        ASSERT_LE(sum + length, editor.text.size());
        EXPECT_EQ(characterLengthAt(editor.text, sum), length);
        sum += length;
    }
    // Catches bytes at the end of the text that no stored length covers, which the loop alone
    // would miss.
    EXPECT_EQ(sum, editor.text.size());
    for (const char c : editor.text) EXPECT_FALSE(isControlByte(static_cast<unsigned char>(c)));
}

// Checks the invariants right after the key, so a broken line is reported at the key that broke it
// and not at a later comparison.
EditResult press(LineEditor& editor, const KeyPress& key) {
    const EditResult result = applyKey(editor, key);
    expectInvariants(editor);
    return result;
}

// Sends one key for each character, cutting the text with characterLengthAt as the product code
// does. A byte that starts no whole character goes out as a key of its own.
void type(LineEditor& editor, std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = characterLengthAt(text, offset);
        press(editor, character(text.substr(offset, length)));
        offset += length;
    }
}

// A fresh line starts in overtype: a key over a character replaces it.
TEST(ApplyKey, TypingAndOvertype) {
    LineEditor editor{TextRules::utf8Columns};
    const EditResult first = press(editor, character("a"));
    EXPECT_EQ(first.outcome, EditOutcome::edited);
    EXPECT_EQ(first.firstChanged, 0U);
    // The cursor stands at the end here, so overtype has nothing to replace and the letters extend
    // the line.
    type(editor, "bc");
    EXPECT_EQ(editor.text, "abc");
    EXPECT_EQ(editor.position, 3U);
    press(editor, named(Key::home));
    const EditResult over = press(editor, character("X"));
    EXPECT_EQ(over.outcome, EditOutcome::edited);
    EXPECT_EQ(over.firstChanged, 0U);
    EXPECT_EQ(editor.text, "Xbc");  // replaced, not inserted
    EXPECT_EQ(editor.position, 1U);
    // From position 1, Y replaces b, Z replaces c, and W finds the end of the line and is added.
    type(editor, "YZW");  // replaces to the end, then extends
    EXPECT_EQ(editor.text, "XYZW");
}

TEST(ApplyKey, InsToggles) {
    LineEditor editor{TextRules::utf8Columns};
    type(editor, "ac");
    press(editor, named(Key::left));
    // Ins changes the mode and neither the text nor the position, so the outcome is unchanged even
    // though later keys act differently.
    EXPECT_EQ(press(editor, named(Key::insert)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(editor.mode, EditMode::insert);
    const EditResult inserted = press(editor, character("b"));
    // Left put the cursor at 1, between a and c. The first changed character is the new one
    // itself, and c moves to index 2.
    EXPECT_EQ(inserted.firstChanged, 1U);
    EXPECT_EQ(editor.text, "abc");
    EXPECT_EQ(editor.position, 2U);
    press(editor, named(Key::insert));
    EXPECT_EQ(editor.mode, EditMode::overtype);
    // The cursor still stands at 2, in front of c, so in overtype Z takes the place of c and the
    // line stays three characters long.
    type(editor, "Z");
    EXPECT_EQ(editor.text, "abZ");
}

TEST(ApplyKey, Backspace) {
    LineEditor editor{TextRules::utf8Columns};
    EXPECT_EQ(press(editor, backspaceKey).outcome, EditOutcome::unchanged);
    type(editor, "abcd");
    press(editor, named(Key::left));
    // The cursor stands at 3, behind c, so c at index 2 goes. The first changed index is then the
    // same as the new position.
    const EditResult erased = press(editor, backspaceKey);  // DEL byte
    EXPECT_EQ(erased.outcome, EditOutcome::edited);
    EXPECT_EQ(erased.firstChanged, 2U);
    EXPECT_EQ(editor.text, "abd");
    EXPECT_EQ(editor.position, 2U);
    // Backspace arrives as 0x7F or as 0x08, and both must erase. Here b goes from "abd".
    press(editor, byte(0x08));  // Ctrl+H
    EXPECT_EQ(editor.text, "ad");
    EXPECT_EQ(editor.position, 1U);
    press(editor, backspaceKey);
    EXPECT_EQ(editor.text, "d");
    // The line still holds "d", but the cursor is at 0 with nothing before it, so the text must
    // survive.
    EXPECT_EQ(press(editor, backspaceKey).outcome, EditOutcome::unchanged);
    EXPECT_EQ(editor.text, "d");
}

TEST(ApplyKey, Del) {
    LineEditor editor{TextRules::utf8Columns};
    EXPECT_EQ(press(editor, named(Key::del)).outcome, EditOutcome::unchanged);
    type(editor, "abc");
    EXPECT_EQ(press(editor, named(Key::del)).outcome, EditOutcome::unchanged);  // at the end
    press(editor, named(Key::home));
    press(editor, named(Key::right));
    // Del takes the character under the cursor, b at index 1, and the position stays where it was;
    // Backspace from the same place would have taken a.
    const EditResult erased = press(editor, named(Key::del));
    EXPECT_EQ(erased.outcome, EditOutcome::edited);
    EXPECT_EQ(erased.firstChanged, 1U);
    EXPECT_EQ(editor.text, "ac");
    EXPECT_EQ(editor.position, 1U);
}

TEST(ApplyKey, LeftRightHomeEnd) {
    LineEditor editor{TextRules::utf8Columns};
    // On an empty line, Left, Home and End have nowhere to go and report unchanged. Right is left
    // out here because at the end of a line it types a blank.
    EXPECT_EQ(press(editor, named(Key::left)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(press(editor, named(Key::home)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(press(editor, named(Key::end)).outcome, EditOutcome::unchanged);
    type(editor, "abc");
    EXPECT_EQ(press(editor, named(Key::left)).outcome, EditOutcome::moved);
    EXPECT_EQ(editor.position, 2U);
    EXPECT_EQ(press(editor, named(Key::home)).outcome, EditOutcome::moved);
    EXPECT_EQ(editor.position, 0U);
    // A move that would pass the start reports unchanged and not moved, and the position does not
    // wrap below 0.
    EXPECT_EQ(press(editor, named(Key::left)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(press(editor, named(Key::right)).outcome, EditOutcome::moved);
    EXPECT_EQ(editor.position, 1U);
    EXPECT_EQ(press(editor, named(Key::end)).outcome, EditOutcome::moved);
    EXPECT_EQ(editor.position, 3U);
    EXPECT_EQ(editor.text, "abc");
    // Ctrl+A and Ctrl+E as Home and End.
    press(editor, byte(0x01));
    EXPECT_EQ(editor.position, 0U);
    press(editor, byte(0x05));
    EXPECT_EQ(editor.position, 3U);
}

TEST(ApplyKey, RightAtTheEndTypesABlank) {
    LineEditor editor{TextRules::utf8Columns};
    // The outcome is edited and not moved, since the text grows by one blank. The random test uses
    // this difference to apply its limit for Right to real moves alone.
    const EditResult blank = press(editor, named(Key::right));
    EXPECT_EQ(blank.outcome, EditOutcome::edited);
    EXPECT_EQ(editor.text, " ");
    EXPECT_EQ(editor.position, 1U);
    type(editor, "ab");
    press(editor, named(Key::right));
    EXPECT_EQ(editor.text, " ab ");
    EXPECT_EQ(editor.position, 4U);
}

TEST(ApplyKey, EscErasesTheLine) {
    LineEditor editor{TextRules::utf8Columns};
    EXPECT_EQ(press(editor, named(Key::escape)).outcome, EditOutcome::unchanged);
    type(editor, "hello");
    press(editor, named(Key::left));
    // Esc is pressed in insert mode with the cursor inside the line, so the erasing can depend on
    // neither the mode nor the position.
    press(editor, named(Key::insert));
    const EditResult erased = press(editor, named(Key::escape));
    EXPECT_EQ(erased.outcome, EditOutcome::edited);
    EXPECT_EQ(erased.firstChanged, 0U);
    EXPECT_EQ(editor.text, "");
    EXPECT_EQ(editor.position, 0U);
    // The lengths must be emptied together with the text; lengths left behind would describe
    // characters that are gone.
    EXPECT_TRUE(editor.lengths.empty());
}

TEST(ApplyKey, TabToMultiplesOfEight) {
    LineEditor editor{TextRules::utf8Columns};
    press(editor, tabKey);
    EXPECT_EQ(editor.text, std::string(8, ' '));
    EXPECT_EQ(editor.position, 8U);
    press(editor, tabKey);
    EXPECT_EQ(editor.position, 16U);
    LineEditor second{TextRules::utf8Columns};
    type(second, "abc");
    // From position 3 the next multiple of eight is 8, so five blanks are typed, and the first of
    // them stands at index 3.
    const EditResult tab = press(second, tabKey);
    EXPECT_EQ(tab.outcome, EditOutcome::edited);
    EXPECT_EQ(tab.firstChanged, 3U);
    EXPECT_EQ(second.text, "abc     ");
    EXPECT_EQ(second.position, 8U);
    // In overtype, the blanks replace what stands there.
    press(second, named(Key::home));
    // The x replaces a and leaves the cursor at 1. Tab then writes seven blanks, over b, c and the
    // five blanks from before, so the line keeps its eight characters.
    type(second, "x");
    press(second, tabKey);
    EXPECT_EQ(second.text, "x       ");
    EXPECT_EQ(second.position, 8U);
    // Positions count characters, not bytes.
    LineEditor third{TextRules::utf8Columns};
    // Two é take four bytes but two positions, so Tab adds six blanks to reach position 8;
    // counting bytes would have added four.
    type(third, "\xC3\xA9\xC3\xA9");
    press(third, tabKey);
    EXPECT_EQ(third.text, "\xC3\xA9\xC3\xA9      ");
    EXPECT_EQ(third.position, 8U);
}

TEST(ApplyKey, TabAtTheLimit) {
    LineEditor editor{TextRules::utf8Columns};
    // From position 252 Tab aims for 256 and needs four blanks, but 255 bytes leave room for
    // three.
    type(editor, std::string(252, 'a'));
    const EditResult partial = press(editor, tabKey);
    EXPECT_EQ(partial.outcome, EditOutcome::edited);
    EXPECT_TRUE(partial.beep);  // the fourth blank did not fit
    EXPECT_EQ(editor.text, std::string(252, 'a') + "   ");
    // The next stop is 256 again and not one blank fits. With nothing typed the outcome is
    // refused, whereas the partly filled Tab above counts as edited and sets beep.
    const EditResult none = press(editor, tabKey);
    EXPECT_EQ(none.outcome, EditOutcome::refused);
    EXPECT_EQ(editor.text.size(), 255U);
}

TEST(ApplyKey, The255ByteLimit) {
    LineEditor editor{TextRules::utf8Columns};
    type(editor, std::string(255, 'a'));
    EXPECT_EQ(editor.text.size(), 255U);
    const EditResult refused = press(editor, character("b"));
    EXPECT_EQ(refused.outcome, EditOutcome::refused);
    EXPECT_EQ(editor.text, std::string(255, 'a'));
    EXPECT_EQ(editor.position, 255U);
    EXPECT_EQ(press(editor, named(Key::right)).outcome,
              EditOutcome::refused);  // no room for the blank
    // Enter adds nothing to the text, so a full line can still be ended.
    EXPECT_EQ(press(editor, enterKey).outcome, EditOutcome::lineEnded);
    EXPECT_EQ(editor.text, std::string(255, 'a'));
    // Overtype of one byte by one byte still fits; by two bytes it does not.
    press(editor, named(Key::home));
    EXPECT_EQ(press(editor, character("b")).outcome, EditOutcome::edited);
    EXPECT_EQ(editor.text, "b" + std::string(254, 'a'));
    // The cursor stands on a one-byte a, and replacing it by two bytes would give 255 - 1 + 2 =
    // 256. The refused key must leave the cursor at 1 too.
    EXPECT_EQ(press(editor, character("\xC3\xA9")).outcome, EditOutcome::refused);
    EXPECT_EQ(editor.position, 1U);
    // Insert mode: nothing more goes in.
    press(editor, named(Key::insert));
    // Insert mode replaces nothing, so even one byte would make 256 here, although overtype at the
    // same place would take it.
    EXPECT_EQ(press(editor, character("c")).outcome, EditOutcome::refused);
    EXPECT_EQ(editor.text, "b" + std::string(254, 'a'));
}

TEST(ApplyKey, MultiByteCharacterThatDoesNotFitWholeIsRefused) {
    LineEditor editor{TextRules::utf8Columns};
    type(editor, std::string(254, 'a'));
    EXPECT_EQ(press(editor, character("\xC3\xA9")).outcome, EditOutcome::refused);
    EXPECT_EQ(editor.text.size(), 254U);
    // The refusal depends on the size of the character and not on the line being closed: 254 + 1
    // still fits where 254 + 2 did not.
    EXPECT_EQ(press(editor, character("z")).outcome, EditOutcome::edited);
    LineEditor euro{TextRules::utf8Columns};
    type(euro, std::string(253, 'a'));
    // Three bytes would make 253 + 3 = 256, while the two of é on the next line make exactly 255.
    EXPECT_EQ(press(euro, character("\xE2\x82\xAC")).outcome, EditOutcome::refused);
    EXPECT_EQ(press(euro, character("\xC3\xA9")).outcome, EditOutcome::edited);
    EXPECT_EQ(euro.text.size(), 255U);
    // Overtyping a two-byte character by a three-byte one needs one more.
    LineEditor over{TextRules::utf8Columns};
    // The line starts full, 2 + 253 = 255 bytes. Replacing é by the euro sign would need 255 - 2 +
    // 3 = 256, and replacing it by x gives 254.
    type(over, "\xC3\xA9" + std::string(253, 'a'));
    press(over, named(Key::home));
    EXPECT_EQ(press(over, character("\xE2\x82\xAC")).outcome, EditOutcome::refused);
    EXPECT_EQ(press(over, character("x")).outcome, EditOutcome::edited);
    EXPECT_EQ(over.text, "x" + std::string(253, 'a'));
}

TEST(ApplyKey, ControlBytesNeverEnterTheLine) {
    // Each byte gets a fresh line, because some of them do edit: Tab adds blanks and 0x15 erases.
    // What matters here is that no control byte itself lands in the text.
    for (int b = 0; b < 0x20; ++b) {
        LineEditor editor{TextRules::utf8Columns};
        type(editor, "ab");
        press(editor, byte(static_cast<unsigned char>(b)));
        for (const char c : editor.text)
            EXPECT_FALSE(isControlByte(static_cast<unsigned char>(c))) << b;
    }
    LineEditor editor{TextRules::utf8Columns};
    type(editor, "ab");
    // These bytes have no editing function, so the one line must survive them in a row. 0x1B sent
    // as a bare byte belongs here, unlike Key::escape, which erases the line.
    for (const int b : {0x00, 0x02, 0x04, 0x06, 0x07, 0x0A, 0x0C, 0x0E, 0x1A, 0x1B, 0x1C, 0x1F}) {
        EXPECT_EQ(press(editor, byte(static_cast<unsigned char>(b))).outcome,
                  EditOutcome::unchanged)
            << b;
    }
    EXPECT_EQ(editor.text, "ab");
    EXPECT_EQ(press(editor, byte(0x0A)).outcome, EditOutcome::unchanged);  // LF is ignored
    EXPECT_EQ(press(editor, named(Key::up)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(press(editor, named(Key::down)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(press(editor, named(Key::unknown)).outcome, EditOutcome::unchanged);
    EXPECT_EQ(editor.text, "ab");
}

TEST(StartLine, StartsAsIfTypedWithTheCursorAtTheEndInOvertype) {
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        const char* name;
        std::string start;
        std::string text;
    };
    // In the control-byte case the literal is split after \x1b because a hex escape takes in the
    // hex digits that follow it, and c is one. With 254 bytes in the line the euro sign would make
    // 257, so none of its bytes enter.
    const std::vector<Case> cases{
        {"empty", "", ""},
        {"plain", "Lakeview", "Lakeview"},
        {"blanks at both ends", "  a, \"b\"  ", "  a, \"b\"  "},
        {"control bytes are left out",
         "a\tb\r\x1b"
         "c\x7f",
         "abc"},
        {"255 bytes whole", std::string(255, 'x'), std::string(255, 'x')},
        {"the 256th byte is refused", std::string(256, 'x'), std::string(255, 'x')},
        // A character that would pass 255 bytes is refused whole, never split.
        {"multi-byte characters up to the cap", std::string(254, 'x') + euro,
         std::string(254, 'x')},
        {"a broken sequence stays bytes", "a\xE2\x82z", "a\xE2\x82z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor{TextRules::utf8Columns};
        // The outcome says whether anything entered the line, not whether the whole start text
        // did: the case of 256 bytes is still edited, with its last byte dropped.
        EXPECT_EQ(startLine(editor, c.start).outcome,
                  c.text.empty() ? EditOutcome::unchanged : EditOutcome::edited);
        expectInvariants(editor);
        EXPECT_EQ(editor.text, c.text);
        EXPECT_EQ(editor.position, characterTotal(editor));
        EXPECT_EQ(editor.mode, EditMode::overtype);
    }
    // The keys act on it as on a typed line: Home and a letter overtype.
    LineEditor editor{TextRules::utf8Columns};
    startLine(editor, "Lakeview");
    press(editor, named(Key::home));
    press(editor, character("M"));
    EXPECT_EQ(editor.text, "Makeview");
}

TEST(ApplyKey, EnterAndCtrlC) {
    LineEditor editor{TextRules::utf8Columns};
    type(editor, "abc");
    // Enter is pressed with the cursor at the start, so the text must not be cut at the cursor.
    press(editor, named(Key::home));
    EXPECT_EQ(press(editor, enterKey).outcome, EditOutcome::lineEnded);
    EXPECT_EQ(editor.text, "abc");
    EXPECT_EQ(press(editor, byte(0x03)).outcome, EditOutcome::breakRequested);
    EXPECT_EQ(editor.text, "abc");
}

TEST(ApplyKey, Utf8CharacterIsOnePosition) {
    LineEditor editor{TextRules::utf8Columns};
    // The characters take 1 + 2 + 3 + 4 + 1 = 11 bytes but five positions.
    type(editor, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x90\x80z");
    EXPECT_EQ(characterTotal(editor), 5U);
    EXPECT_EQ(editor.position, 5U);
    EXPECT_EQ(editor.text.size(), 11U);
    // Two steps left lead from 5 to 3, directly behind the euro sign, whatever the number of bytes
    // passed over.
    press(editor, named(Key::left));
    press(editor, named(Key::left));
    press(editor, backspaceKey);  // the euro, whole
    EXPECT_EQ(editor.text, "a\xC3\xA9\xF0\x9D\x90\x80z");
    EXPECT_EQ(editor.position, 2U);
    press(editor, named(Key::del));  // the four-byte character, whole
    EXPECT_EQ(editor.text, "a\xC3\xA9z");
    // The cursor moves from 2 to 1, onto é. Replacing it by e shrinks the text by one byte and
    // leaves the cursor on z, which the stray byte below then replaces.
    press(editor, named(Key::left));
    type(editor, "e");  // overtype of é by e
    EXPECT_EQ(editor.text, "aez");
    // A stray byte above 127 is one character too.
    type(editor, "\xFF");
    EXPECT_EQ(editor.text, "ae\xFF");
    EXPECT_EQ(characterTotal(editor), 3U);
}

TEST(ApplyKey, ExtraKeysCtrlKAndCtrlU) {
    LineEditor editor{TextRules::utf8Columns};
    type(editor, "abcdef");
    press(editor, named(Key::left));
    press(editor, named(Key::left));
    // The cursor stands at 4, so e and f go and the cursor ends up at the end of the line.
    press(editor, byte(0x0B));  // Ctrl+K: erase to the end
    EXPECT_EQ(editor.text, "abcd");
    EXPECT_EQ(editor.position, 4U);
    press(editor, byte(0x15));  // Ctrl+U: erase the line
    EXPECT_EQ(editor.text, "");
    EXPECT_EQ(editor.position, 0U);
}

// ---------------------------------------------------------------------------
// What the terminal should show of a line, and the bytes that showed it.

std::vector<std::string> splitCharacters(std::string_view text) {
    // The pieces joined again give the input byte for byte, since stray bytes are kept as pieces
    // of one byte.
    std::vector<std::string> characters;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = characterLengthAt(text, offset);
        characters.emplace_back(text.substr(offset, length));
        offset += length;
    }
    return characters;
}

// The rows that a text written from column 1 takes, wrapped at `width`.
std::vector<std::string> wrapRows(std::string_view text, int width = 80) {
    const std::vector<std::string> characters = splitCharacters(text);
    // Starts with one row, so an empty text still takes a row, as an empty prompt with an empty
    // line does on the screen.
    std::vector<std::string> rows(1);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // A row opens when a character comes for it and not when the row before is full: 80
        // characters give one row and 81 give two. Each character counts as one column, so test
        // texts must not hold wide or combining characters.
        if (i > 0 && i % static_cast<std::size_t>(width) == 0) rows.emplace_back();
        // A byte that is no part of a UTF-8 character shows as U+FFFD.
        const bool stray =
            characters[i].size() == 1 && static_cast<unsigned char>(characters[i][0]) >= 0x80;
        rows.back() += stray ? std::string("\xEF\xBF\xBD") : characters[i];
    }
    // Blanks at the end of a row are cut, so a row of typed blanks and a row never written both
    // compare as an empty string.
    for (std::string& r : rows) {
        const std::size_t last = r.find_last_not_of(' ');
        r = last == std::string::npos ? std::string() : r.substr(0, last + 1);
    }
    return rows;
}

std::string printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // ESC is tested first because 0x1B is also below 0x20. The other control bytes get a caret
        // and the character 0x40 higher, so 0x0D reads ^M.
        if (b == 0x1B) {
            text += "ESC";
        } else if (b < 0x20) {
            text += "^";
            text += static_cast<char>(b + 0x40);
        } else {
            text += c;
        }
    }
    return text;
}

const TerminalCapabilities& xtermTerminal() {
    // Built at the first call and kept to the end of the program, so the reference stays good as
    // the default argument of Session.
    static const TerminalCapabilities xterm = xtermCapabilities();
    return xterm;
}

// One prompt on the virtual terminal: rows of earlier text, then a prompt
// (of any length, ending in any column), then the line being edited.
class Session {
public:
    // `terminal`: the sequences the view may use.
    // `edge`: what the terminal does at its last column.
    Session(int rowsAbove, std::string_view prompt,
            const TerminalCapabilities& terminal = xtermTerminal(), EdgeKind edge = EdgeKind::waits)
        : terminal_(edge),
          screen_(terminalScreen(terminal, 80, TextRules::utf8Columns)),
          width_(screen_.width),
          prompt_(prompt),
          promptRow_(rowsAbove) {
        std::string out;
        appendClearScreen(screen_, out);
        for (int i = 0; i < rowsAbove; ++i) {
            // Each earlier row differs from the others in its number and its length, so a row that
            // is lost, moved or partly overwritten shows up in check().
            const std::string text = "earlier row " + std::to_string(i) +
                                     std::string(static_cast<std::size_t>(i * 2), '.');
            appendByWritingRule(screen_, text, out);
            appendLineBreak(screen_, out);
            above_.push_back(text);
        }
        // The prompt goes through the same screen model as the rows above it. The held blanks must
        // go out before the write and before startLineView takes screen_ over, so that the view
        // starts where the terminal's cursor really is.
        appendWrapped(screen_, prompt_, out);
        sendHeldBlanks(screen_, out);
        terminal_.write(out);
        view_ = startLineView(screen_);
    }

    // Runs one key the way the console does: the editor changes first, then the view turns the
    // result into bytes. last_ is emptied before that, so the byte counts in the tests cover this
    // key alone.
    EditResult key(const KeyPress& key) {
        const EditResult result = applyKey(editor_, key);
        expectInvariants(editor_);
        last_.clear();
        appendLineUpdate(view_, editor_, result, last_);
        terminal_.write(last_);
        log_ += "[" + describe(key) + "]" + printable(last_);
        // The prompt is cleared in the call, so this runs once for a session even though the
        // view's flag may stay set.
        if (view_.onARowOfItsOwn && !prompt_.empty()) lineMovedToARowOfItsOwn();
        return result;
    }

    // A terminal without cursor-right shows the line again from column 1 of
    // a row of its own where it cannot get right over the prompt: from then
    // on the line stands there with no prompt, what the screen shows above
    // it stays, and nothing is below it.
    void lineMovedToARowOfItsOwn() {
        const auto width = static_cast<std::size_t>(width_);
        const std::size_t cell = editor_.position;
        const bool waits = view_.pendingWrap && cell % width == 0 && cell > 0;
        const int first = terminal_.cursor().row - static_cast<int>(cell / width) + (waits ? 1 : 0);
        const int scrolled = terminal_.scrolled();
        const auto rowsAbove = static_cast<std::size_t>(first) + static_cast<std::size_t>(scrolled);
        // Rows are numbered from the first one ever written. Those already scrolled off get empty
        // strings that keep the numbering right; check() starts below them.
        above_.assign(rowsAbove, std::string());
        // From here on, what the screen shows above the line is the expected picture, so later
        // keys may not change it.
        for (int r = 0; r < first; ++r)
            above_[static_cast<std::size_t>(r) + static_cast<std::size_t>(scrolled)] =
                terminal_.row(r);
        prompt_.clear();
        // Without the prompt the line itself begins at this row, and the cell arithmetic of
        // check() and expectCursorAt then counts from it.
        promptRow_ = first + scrolled;
        log_ += "[on a row of its own]";
    }

    // Starts the line with a text, drawn as the console draws it.
    void start(std::string_view text) {
        // The start text goes through the same appendLineUpdate as a key. Nothing is checked here,
        // so the caller runs check() afterwards.
        const EditResult result = startLine(editor_, text);
        last_.clear();
        appendLineUpdate(view_, editor_, result, last_);
        terminal_.write(last_);
        log_ += "[start]" + printable(last_);
    }

    // Feeds a script of terminal bytes through the key decoder; '|' stands
    // for a pause long enough for the Esc timeout.
    void script(std::string_view bytes) {
        std::vector<KeyPress> keys;
        for (const char c : bytes) {
            if (c == '|') {
                // Without the pause the decoder could take a lone Esc for the start of a sequence
                // and wait for more. Because '|' means the pause, a script cannot type that
                // character.
                flushPendingKeys(decoder_, keys);
            } else {
                feedKeyByte(decoder_, static_cast<unsigned char>(c), keys);
            }
            // One byte may complete no key, one or several. Each is applied and checked before the
            // next byte goes in, so a failure points to a single key.
            for (const KeyPress& k : keys) {
                key(k);
                check();
            }
            keys.clear();
        }
        // Delivers what the decoder still holds when the script ends in the middle of a sequence.
        flushPendingKeys(decoder_, keys);
        for (const KeyPress& k : keys) {
            key(k);
            check();
        }
    }

    // The screen shows the earlier rows, then exactly the prompt and the
    // line, wrapped at the screen's width, and blank rows; libvterm's cursor
    // stands at the edit position.
    void check(bool wholeScreen = true) {
        // The expected picture is one list of rows, the earlier ones and then prompt and line
        // wrapped as a single text. Screen row r is compared with the entry r + scrolled, and rows
        // past the end of the list must be blank.
        std::vector<std::string> logical = above_;
        for (const std::string& r : wrapRows(prompt_ + editor_.text, width_)) logical.push_back(r);
        const int scrolled = terminal_.scrolled();
        int first = 0;
        int last = VirtualTerminal::rows - 1;
        // The short form looks at up to five rows from the prompt's row down, clipped to the
        // screen. It can miss damage elsewhere, so RandomKeySequences ends its runs with the full
        // form.
        if (!wholeScreen) {
            first = std::max(0, promptRow_ - scrolled);
            last = std::min(last, promptRow_ - scrolled + 4);
        }
        for (int r = first; r <= last; ++r) {
            const auto index = static_cast<std::size_t>(r) + static_cast<std::size_t>(scrolled);
            const std::string expected = index < logical.size() ? logical[index] : std::string();
            // ASSERT stops at the first wrong row, and the cursor is then not checked. Tests that
            // call this look at HasFatalFailure or HasFailure afterwards, because ASSERT does not
            // end the test itself.
            ASSERT_EQ(terminal_.row(r), expected) << "screen row " << r << "\n" << context();
        }
        // Prompt and line count as one run of cells, one for each character: a prompt of 10 and
        // position 75 put the cursor in cell 85, the second row, column 5 counted from 0.
        expectCursorAt(characterCount(TextRules::utf8Columns, prompt_) + editor_.position,
                       editor_.position == characterTotal(editor_));
    }

    void expectCursorAt(std::size_t cell, bool atEnd) {
        const VTermPos cursor = terminal_.cursor();
        const int scrolled = terminal_.scrolled();
        const auto width = static_cast<std::size_t>(width_);
        // promptRow_ counts from the first row ever written, so the rows scrolled off since are
        // taken away to get a row of the screen.
        const int row = promptRow_ + static_cast<int>(cell / width) - scrolled;
        const int column = static_cast<int>(cell % width);
        if (view_.pendingWrap && cell % width == 0 && cell > 0 && atEnd) {
            // Behind the last character of a full row, the cursor waits in
            // the terminal's column 80 for the next character, as typing it
            // left it.
            EXPECT_EQ(cursor.row, row - 1) << context();
            EXPECT_EQ(cursor.col, 79) << context();
            return;
        }
        // Everywhere else the view must not believe in a pending wrap, or its next bytes would
        // begin with a row change that the screen does not need.
        EXPECT_FALSE(view_.pendingWrap) << "pending wrap inside the line\n" << context();
        EXPECT_EQ(cursor.row, row) << context();
        EXPECT_EQ(cursor.col, column) << context();
    }

    // Enter: the cursor goes behind the line, a line break follows, and the
    // next text starts in column 1 of the row below the line, with no empty
    // row between.
    void finishWithEnter() {
        SCOPED_TRACE(context());
        ASSERT_EQ(key(enterKey).outcome, EditOutcome::lineEnded);
        expectCursorAt(characterCount(TextRules::utf8Columns, prompt_) + characterTotal(editor_),
                       true);
        // Continues from where the view left the cursor and not from the old screen_, which still
        // describes the end of the prompt.
        ScreenModel after = screenAfterLine(view_, screen_);
        std::string out;
        appendLineBreak(after, out);
        appendWrapped(after, "NEXT", out);
        terminal_.write(out);
        const std::size_t cells =
            characterCount(TextRules::utf8Columns, prompt_) + characterTotal(editor_);
        const auto width = static_cast<std::size_t>(width_);
        // Rounds up: 80 cells take one row and 81 take two. With no cells the formula would give
        // 0, but an empty prompt with an empty line still stands on a row.
        const int lineRows = cells == 0 ? 1 : static_cast<int>((cells + width - 1) / width);
        // Read after the write, because the line break itself may scroll the screen when the line
        // ends on the last row.
        const int nextRow = promptRow_ + lineRows - terminal_.scrolled();
        EXPECT_EQ(terminal_.row(nextRow), "NEXT");
        EXPECT_EQ(terminal_.cursor().row, nextRow);
        EXPECT_EQ(terminal_.cursor().col, 4);
        // The model counts columns from 1 and libvterm from 0, so behind the four letters of NEXT
        // the one says 5 and the other 4.
        EXPECT_EQ(after.column, 5);
        EXPECT_FALSE(after.pendingWrap);
        // The row directly above must be the line's last row. A second line break after a line
        // that fills its row would leave an empty row here.
        EXPECT_EQ(terminal_.row(nextRow - 1), wrapRows(prompt_ + editor_.text, width_).back());
    }

    // Ctrl+C: the cursor goes behind the line and "*Break*" follows it there.
    void finishWithBreak() {
        SCOPED_TRACE(context());
        ASSERT_EQ(key(byte(0x03)).outcome, EditOutcome::breakRequested);
        ScreenModel after = screenAfterLine(view_, screen_);
        std::string out;
        appendWrapped(after, "*Break*", out);
        terminal_.write(out);
        // Wrapped as one text, so "*Break*" may itself run over a row end, and blanks typed at the
        // end of the line must show in front of it.
        std::vector<std::string> expected = wrapRows(prompt_ + editor_.text + "*Break*", width_);
        const int top = promptRow_ - terminal_.scrolled();
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(terminal_.row(top + static_cast<int>(i)), expected[i]);
        }
    }

    const LineEditor& editor() const { return editor_; }
    const LineView& view() const { return view_; }
    const std::string& lastBytes() const { return last_; }
    // The text added to failure messages: where the line stands, what it holds, and the log of the
    // keys so far with the bytes each one sent.
    std::string context() const {
        return "prompt of " + std::to_string(characterCount(TextRules::utf8Columns, prompt_)) +
               " at row " + std::to_string(promptRow_) + ", line [" + editor_.text + "] at " +
               std::to_string(editor_.position) +
               (editor_.mode == EditMode::insert ? " insert" : " overtype") +
               "\nkeys and bytes: " + log_;
    }

private:
    static std::string describe(const KeyPress& key) {
        switch (key.key) {
        case Key::character: return std::string(key.text());
        case Key::up: return "Up";
        case Key::down: return "Down";
        case Key::left: return "Left";
        case Key::right: return "Right";
        case Key::home: return "Home";
        case Key::end: return "End";
        case Key::insert: return "Ins";
        case Key::del: return "Del";
        case Key::escape: return "Esc";
        case Key::unknown: return "?";
        // Keys that come from one byte have no name here; their text goes through printable, so a
        // control byte cannot disturb the failure message.
        default: break;
        }
        return printable(key.text());
    }

    VirtualTerminal terminal_;
    // Must stay declared before width_: members are initialised in the order of their declaration,
    // and width_ takes its value from screen_.width.
    ScreenModel screen_{TextRules::utf8Columns};
    int width_;  // the columns the line is laid out in
    std::string prompt_;
    // Counted from the first row ever written and not from the top of the screen, so it stays the
    // same while the screen scrolls.
    int promptRow_;
    // The expected rows above the prompt in the same numbering, including those that have scrolled
    // off.
    std::vector<std::string> above_;
    LineEditor editor_{TextRules::utf8Columns};
    LineView view_{TextRules::utf8Columns};
    KeyDecoder decoder_{TextRules::utf8Columns};
    std::string last_;
    std::string log_;
};

const std::string left = "\x1b[D";
const std::string right = "\x1b[C";
const std::string home = "\x1b[H";
const std::string end = "\x1b[F";
const std::string ins = "\x1b[2~";
const std::string del = "\x1b[3~";
const std::string bs = "\x7f";
// Carries its own pause, so the letters that follow in a script are typed and not read as part of
// a sequence.
const std::string esc = "\x1b|";

std::string times(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Runs through 26 letters and starts again, so neighbours differ and a character that is off by
// one column shows. Twenty-eight letters from 'a' end in "ab".
std::string letters(int count, char first = 'a') {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(first + i % 26);
    return out;
}

// One scripted run: the rows written first, the prompt behind them, and the keys in the form that
// Session::script reads.
struct ScriptCase {
    const char* name;
    int rowsAbove;
    std::string prompt;
    std::string keys;
};

std::vector<ScriptCase> scriptCases() {
    // This prompt takes 55 columns, so the first case reaches column 80 with its 25th letter and
    // ends in cell 155, on the second row.
    const std::string promptQ = "Name of your BBS (as it should appear in the listing)? ";
    // Several cases are cut to exact widths. "Ten chars:" and 70 letters fill 80 columns, with 150
    // letters they fill 160, and 85 euro signs are the full 255 bytes. Changing a prompt or a
    // count moves a case off the edge it is there to test.
    return {
        {"typing past column 80", 3, promptQ, letters(100)},
        {"typing past two row ends", 2, "Name? ", letters(200)},
        {"editing in the middle of a 3-row line", 1, "Description: ",
         letters(200) + home + times(right, 90) + ins + "XYZ" + ins + "q" + times(left, 5) +
             times(del, 3) + times(bs, 2) + ins + letters(20, 'A') + end + "!"},
        {"insert pushes characters across two row ends", 0, "P? ",
         letters(150) + home + ins + letters(30, 'A') + times(right, 60) + "123"},
        {"deleting across row boundaries", 4, "Street address: ",
         letters(170) + times(left, 6) + times(bs, 30) + home + times(right, 62) + times(del, 25) +
             times(bs, 3)},
        {"backspace from the start of a row", 0, std::string(20, 'p'),
         letters(150) + home + times(right, 60) + bs + bs + times(right, 80) + bs},
        {"line ends exactly at column 80, then Home, End, Backspace", 5, "Ten chars:",
         letters(70) + home + end + bs + "x" + home + end + "y" + bs + bs + "zw" + left + left +
             del},
        {"line ends exactly at column 160", 2,
         "Ten chars:", letters(150) + home + end + left + right + bs + "Q" + "R"},
        {"Esc on a multi-row line", 6,
         "Your message: ", letters(200) + esc + "abc" + esc + esc + "d"},
        {"Esc in the middle of a multi-row line", 6,
         "Your message: ", letters(200) + home + times(right, 100) + esc + letters(90)},
        {"prompt ending exactly at column 80", 2, std::string(78, '=') + "? ",
         "abc" + home + end + bs + bs + bs + bs + letters(85) + home + del + end + times(left, 10)},
        {"prompt ending exactly at column 80, empty line moves", 2, std::string(78, '=') + "? ",
         left + right + home + end + "x" + bs + right + left + left},
        {"prompt longer than one row", 1, std::string(120, '-') + "? ",
         letters(100) + home + times(right, 45) + del},
        {"empty prompt", 0, "", letters(85) + home + del + end + bs},
        {"prompt on the last row scrolls", 23,
         "Last row: ", letters(200) + home + times(right, 75) + ins + "abc" + esc + letters(10)},
        {"prompt on the last row, line ends at column 80", 23, std::string(40, '>'),
         letters(40) + letters(10) + times(bs, 10) + home + end},
        {"multi-byte characters", 2, "Town: ",
         times("\xC3\xA9", 40) + times("\xE2\x82\xAC", 30) + home + times(right, 70) + ins +
             "\xF0\x9D\x90\x80" + times(left, 3) + bs + del + end},
        {"tabs", 1, "Tabs: ", "ab\tc\t\t" + home + "\t" + end + times("\t", 12) + bs},
        {"right at the end types blanks across a row end", 3, std::string(75, 'p'),
         "ab" + times(right, 10) + "x"},
        {"the 255-byte limit on three rows", 0,
         "Limit: ", letters(300) + home + "Z" + ins + "Y" + end + bs + "\xC3\xA9" + "\xC3\xA9"},
        {"overtype over multi-byte characters near the limit", 0,
         "L: ", times("\xE2\x82\xAC", 85) + home + "a" + "b" + end + bs + "xy"},
        {"cursor keys in insert mode at row ends", 0, std::string(70, 'p'),
         ins + letters(9) + "J" + "K" + left + left + left + right + right + right + bs + bs +
             "uv"},
    };
}

// A VT100: no insert or delete character, no absolute column.
TerminalCapabilities vt100Like() {
    // Starts from the xterm set and takes the sequences out, so the view has to write characters
    // again where it would otherwise shift them.
    TerminalCapabilities vt100 = xtermCapabilities();
    vt100.toColumn = {};
    vt100.insertCell.clear();
    vt100.insertCells = {};
    vt100.deleteCell.clear();
    vt100.deleteCells = {};
    return vt100;
}

// A terminal without cursor-right (apple2e's entry has none of cuf1, cuf
// and hpa): it moves right only by writing characters again.
TerminalCapabilities withoutCursorRight() {
    // Builds on vt100Like, which has already lost the absolute column; with that left in, the view
    // would still have a way to the right.
    TerminalCapabilities terminal = vt100Like();
    terminal.right.clear();
    terminal.rightBy = {};
    return terminal;
}

// A terminal as the program knows it, and as it behaves at its last column.
struct TerminalModel {
    const char* name;
    TerminalCapabilities capabilities;
    EdgeKind edge;
};

const std::vector<TerminalModel>& terminalModels() {
    // RandomKeySequences picks from this list by index, 0, 2, 3 and 4, so a new entry belongs at
    // the end or the indexes there must change with it.
    static const std::vector<TerminalModel> models{
        {"xterm", xtermCapabilities(), EdgeKind::waits},
        // Without TERM the program cannot know which of the two it is.
        {"no TERM, a terminal that waits in its last column", baselineCapabilities(),
         EdgeKind::waits},
        {"no TERM, a terminal that does not wrap", baselineCapabilities(), EdgeKind::stays},
        // An entry without am: the program knows it does not wrap.
        {"an entry without am", vt100Like(), EdgeKind::stays},
        {"no cursor-right", withoutCursorRight(), EdgeKind::waits},
    };
    return models;
}

TEST(LineEditorScreen, ScriptedSequences) {
    for (const TerminalModel& model : terminalModels()) {
        SCOPED_TRACE(model.name);
        for (const ScriptCase& c : scriptCases()) {
            SCOPED_TRACE(c.name);
            {
                // Two sessions run the same keys, because Enter ends the line and Ctrl+C needs an
                // unfinished one. The check before the first key shows that the prompt was drawn
                // correctly, so later failures belong to the keys.
                Session session(c.rowsAbove, c.prompt, model.capabilities, model.edge);
                session.check();
                session.script(c.keys);
                session.finishWithEnter();
            }
            {
                Session session(c.rowsAbove, c.prompt, model.capabilities, model.edge);
                session.script(c.keys);
                session.finishWithBreak();
            }
            // An ASSERT inside Session returns from its own method alone, so the test stops here
            // and does not repeat the failure for the remaining cases.
            if (HasFatalFailure()) return;
        }
    }
}

// A starting text is drawn behind the prompt with the cursor at its end,
// wrapping at column 80 as typing it would, and edits like a typed one.
TEST(LineEditorScreen, StartingTextIsDrawnAsIfTyped) {
    struct Case {
        const char* name;
        std::string prompt;
        std::string text;
        std::string keys;
    };
    // The widths meet row ends: "Street Address: " has 16 columns and 64 letters fill the row to
    // 80, and "Q? " with 157 letters makes 160. In the UTF-8 case é counts as one column.
    const std::vector<Case> cases = {
        {"short", "BBS City: ", "Lakeview", home + "M"},
        {"ends in column 80", "Street Address: ", letters(64), "x"},
        {"fills two rows", "Q? ", letters(157), home + right + "X" + end + "\x7f"},
        {"255 bytes", "Description: ", letters(255), home + "\x1b" + "short"},
        {"UTF-8", "Name: ", "Jos\xC3\xA9 " + letters(75), home + ins + "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(3, c.prompt);
        session.start(c.text);
        session.check();
        session.script(c.keys);
        session.finishWithEnter();
        if (HasFatalFailure()) return;
    }
}

TEST(LineEditorScreen, TypingAtTheEndWritesExactlyThatCharacter) {
    Session session(2, "Name: ");
    session.key(character("a"));
    EXPECT_EQ(session.lastBytes(), "a");
    session.key(character("\xE2\x82\xAC"));
    EXPECT_EQ(session.lastBytes(), "\xE2\x82\xAC");
    // Six columns of prompt, a, the euro sign and 72 times b make exactly 80, so the next
    // character is the first one of a new row.
    for (int i = 0; i < 72; ++i) {
        session.key(character("b"));
        EXPECT_EQ(session.lastBytes(), "b");
    }
    // Column 80: the character goes to the next row as on any terminal.
    session.key(character("c"));
    // The row change goes out together with the character that needs it. A line that merely fills
    // its row sends nothing extra, as the last b showed.
    EXPECT_EQ(session.lastBytes(), "\r\nc");
    session.key(character("d"));
    EXPECT_EQ(session.lastBytes(), "d");
    // Insert mode at the end of the line: the same.
    session.key(named(Key::insert));
    session.key(character("e"));
    EXPECT_EQ(session.lastBytes(), "e");
    session.check();
}

TEST(LineEditorScreen, RightByOneIsCheap) {
    Session session(0, "Q? ");
    session.script(letters(200) + home);
    // 199 steps through 200 letters end in front of the last one, so no Right reaches the end of
    // the line, where it would type a blank.
    for (int i = 0; i < 199; ++i) {
        session.key(named(Key::right));
        EXPECT_GE(session.lastBytes().size(), 1U);
        EXPECT_LE(session.lastBytes().size(), 4U) << i << ": " << printable(session.lastBytes());
        // With three columns of prompt, position 77 is cell 80. There, and 80 positions on, the
        // move goes to a new row and may cost more than the one byte of a rewritten character.
        if (session.editor().position % 80 != 77) {
            // Within a row, writing the character again is the cheapest move.
            EXPECT_EQ(session.lastBytes().size(), 1U) << i;
        }
    }
    session.check();
}

// An edit inside a long line shifts each row it touches with one sequence
// and writes only the characters new to that row: a few bytes a row, not
// the rest of the line again (about 200 bytes here).
TEST(LineEditorScreen, EditsInsideALongLineCostAFewBytesARow) {
    struct Case {
        const char* name;
        std::string setup;
        KeyPress key;
        // The largest number of bytes the key may send. It is an upper limit and not an exact
        // count, so a shorter way to the same screen still passes.
        std::size_t most;
    };
    const std::vector<Case> cases = {
        {"insert", ins, character("X"), 54},
        {"insert a two-byte character", ins, character("\xC3\xA9"), 54},
        {"insert blanks with Tab", ins, tabKey, 72},
        {"Backspace", "", backspaceKey, 40},
        {"Del", "", named(Key::del), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(3, "Name: ");
        // Six columns of prompt and 200 letters cover three rows. The edit happens at position 10
        // of the first, so characters have to pass over both row ends.
        session.script(letters(200) + home + times(right, 10) + c.setup);
        session.key(c.key);
        EXPECT_LE(session.lastBytes().size(), c.most) << printable(session.lastBytes());
        session.check();
        session.finishWithEnter();
    }
}

// Overtype by a character as wide as the one it replaces changes nothing
// else on the screen: the character alone goes out, on every terminal.
TEST(LineEditorScreen, OvertypeOfASameWidthCharacterSendsThatCharacterAlone) {
    static const TerminalCapabilities vt100 = vt100Like();
    static const TerminalCapabilities plain = baselineCapabilities();
    struct Case {
        const char* name;
        // A reference, so the capabilities must outlive the list of cases; the static objects
        // above do.
        const TerminalCapabilities& terminal;
        std::string line;
        std::vector<std::string> typed;
    };
    const std::vector<Case> cases{
        {"xterm", xtermTerminal(), letters(200), {"X", "Y", "\xC3\xA9", "Z", "1", "2"}},
        {"vt100, no insert or delete character", vt100, letters(200), {"X", "Y", "\xC3\xA9"}},
        {"no TERM", plain, letters(200), {"X", "Y", "\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session(3, "Description: ", c.terminal);
        // The cursor stands in cell 23 of a row of 80, so the few characters typed stay far from
        // the row end and need no row change.
        session.script(c.line + home + times(right, 10));
        for (const std::string& typed : c.typed) {
            session.key(character(typed));
            EXPECT_EQ(session.lastBytes(), typed) << printable(session.lastBytes());
        }
        session.check();
        session.finishWithEnter();
    }
}

TEST(LineEditorScreen, LeftHomeAndEndAreShortMoves) {
    Session session(0, "Q? ");
    session.script(letters(150));
    // The cursor goes from the second row, cell 153, to cell 3 of the first, so the limit below
    // covers a row change and a column move together.
    session.key(named(Key::home));
    EXPECT_LE(session.lastBytes().size(), 8U) << printable(session.lastBytes());
    session.key(named(Key::end));
    EXPECT_LE(session.lastBytes().size(), 8U) << printable(session.lastBytes());
    session.key(named(Key::left));
    EXPECT_LE(session.lastBytes().size(), 1U) << printable(session.lastBytes());
    session.check();
}

// Random key sequences, with fixed seeds.
KeyPress randomKey(std::mt19937& random, std::vector<KeyPress>& burst) {
    static const std::vector<std::string> characters = {"a",
                                                        "b",
                                                        "Q",
                                                        "z",
                                                        "0",
                                                        "9",
                                                        " ",
                                                        ",",
                                                        "\"",
                                                        "~",
                                                        "\xC3\xA9",
                                                        "\xC3\x9F",
                                                        "\xE2\x82\xAC",
                                                        "\xF0\x9D\x90\x80"};
    std::uniform_int_distribution<int> kind(0, 99);
    // Out of 100, 40 are a character, 5 start a burst, 50 come from the list of keys, 2 are Esc
    // and 3 are Ctrl+U. The two keys that erase the whole line are kept rare, so lines can grow
    // over several rows.
    const int k = kind(random);
    if (k < 40) {
        const std::string& c = characters[std::uniform_int_distribution<std::size_t>(
            0, characters.size() - 1)(random)];
        return character(c);
    }
    if (k < 45) {
        // A burst of typing, as a paste.
        const int count = std::uniform_int_distribution<int>(10, 90)(random);
        for (int i = 0; i < count; ++i)
            burst.push_back(character(std::string(1, static_cast<char>('a' + i % 26))));
        // The caller puts the returned key in front of the burst, so # is typed first and marks in
        // the text where the burst began.
        return character("#");
    }
    // The torn bytes skip the decoder and arrive as single keys. If C3 and then A9 enter side by
    // side, the text holds an é, and expectInvariants then asks for one length of 2 and not two of
    // 1.
    static const std::vector<KeyPress> keys = {
        named(Key::left), named(Key::right), named(Key::home), named(Key::end), named(Key::insert),
        named(Key::del), byte(0x7F), byte(0x08), byte('\t'), named(Key::up), named(Key::unknown),
        byte(0x01), byte(0x05), byte(0x0B), byte(0x07), byte(0x00), byte(0x1F),
        // Bytes of characters torn apart, and bytes that never start one.
        byte(0xC3), byte(0xA9), byte(0xE2), byte(0x82), byte(0xAC), byte(0x80), byte(0xFF)};
    if (k < 95) return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(random)];
    if (k < 97) return named(Key::escape);
    return byte(0x15);
}

// The bytes hold a control sequence ESC [ digits and one of the finals.
bool sendsSequenceEndingIn(std::string_view bytes, std::string_view finals) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // Skips the digits behind ESC [ and looks at the byte after them: for ESC [ 3 P that is P.
        // A sequence with a semicolon stops there and does not match, nor does one cut off at the
        // end of the bytes.
        std::size_t final = at + 2;
        while (final < bytes.size() && bytes[final] >= '0' && bytes[final] <= '9') ++final;
        if (final < bytes.size() && finals.find(bytes[final]) != std::string_view::npos)
            return true;
    }
    return false;
}

TEST(LineEditorScreen, RandomKeySequences) {
    static const TerminalCapabilities vt100 = vt100Like();
    // The lengths gather around 80 and 160, so the line often starts just before, at or just
    // behind a row end.
    static const std::vector<int> promptLengths = {0,  1,  3,  10, 40,  55,  77,
                                                   78, 79, 80, 81, 100, 159, 160};
    for (unsigned seed = 1; seed <= 2500; ++seed) {
        // One generator for each seed makes a failing run repeatable by its number. The
        // distributions may differ between standard libraries, so a seed names the same keys only
        // with the same library.
        std::mt19937 random(seed);
        const int promptLength = promptLengths[std::uniform_int_distribution<std::size_t>(
            0, promptLengths.size() - 1)(random)];
        const int rowsAbove = std::uniform_int_distribution<int>(0, 23)(random);
        std::string prompt;
        for (int i = 0; i < promptLength; ++i) prompt += static_cast<char>('A' + i % 26);
        // Every third run on a terminal that lacks what the others use,
        // every fifth on one that does not wrap, its kind known or not, and
        // every seventh on one without cursor-right.
        const bool onVt100 = seed % 3 == 0;
        const std::vector<TerminalModel>& models = terminalModels();
        // The first condition that holds wins: seed 21 gets the model without cursor-right, 15
        // gets models[3], 10 gets models[2], 3 the VT100 and 1 xterm. One branch builds a new
        // model, so the choice yields a temporary copy, which this reference keeps alive while the
        // session runs.
        const TerminalModel& model = seed % 7 == 0   ? models[4]
                                     : seed % 5 == 0 ? models[2 + seed / 5 % 2]
                                     : onVt100 ? TerminalModel{"vt100", vt100, EdgeKind::waits}
                                               : models[0];
        Session session(rowsAbove, prompt, model.capabilities, model.edge);
        const int count = std::uniform_int_distribution<int>(20, 120)(random);
        std::vector<KeyPress> burst;
        for (int i = 0; i < count; ++i) {
            if (burst.empty()) {
                const KeyPress key = randomKey(random, burst);
                // The key drawn goes in front of whatever burst it brought along, and the keys are
                // then taken from the front one by one. A burst uses up the run's count, so a long
                // one may be cut off.
                burst.insert(burst.begin(), key);
            }
            const KeyPress key = burst.front();
            burst.erase(burst.begin());
            // These three values are read before the key, because the expected bytes depend on
            // where the cursor stood and not on where it goes.
            const bool atEnd = session.editor().position == characterTotal(session.editor());
            const bool rowEnd = session.view().pendingWrap;
            const std::size_t sizeBefore = session.editor().text.size();
            const EditResult result = session.key(key);
            // Byte costs: typing at the end writes just the character (and
            // the row change after column 80); Right by one costs 1 to 4.
            const auto code = static_cast<unsigned>(key.key);
            // One-byte characters carry their own code and longer ones Key::character. 0x7F is
            // left out since it is Backspace.
            const bool typed = key.key == Key::character || (code >= 0x20 && code < 0x7F);
            if (typed && atEnd && result.outcome == EditOutcome::edited &&
                session.editor().text.size() > sizeBefore) {
                // When the cursor was waiting behind a full row, the new character must come with
                // the row change in front; otherwise it goes out alone.
                const std::string expected =
                    (rowEnd ? std::string("\r\n") : std::string()) + std::string(key.text());
                EXPECT_EQ(session.lastBytes(), expected) << session.context();
            }
            // Right at the end of the line types a blank and reports edited, so it does not fall
            // under this limit.
            if (key.key == Key::right && result.outcome == EditOutcome::moved) {
                EXPECT_LE(session.lastBytes().size(), 4U) << session.context();
            }
            // Where inserting cells is missing, the bytes may hold no insert (@), no delete (P)
            // and no absolute column (G).
            if (!model.capabilities.insertCells.present()) {
                EXPECT_FALSE(sendsSequenceEndingIn(session.lastBytes(), "@PG"))
                    << "a sequence the terminal lacks\n"
                    << session.context();
            }
            session.check(false);
            // Stops at the first bad key, and for any kind of failure, not just a fatal one. The
            // last entry of the log is then the key at fault, and the seed and number below lead
            // back to it.
            if (HasFailure()) {
                ADD_FAILURE() << "seed " << seed << " on " << model.name << ", key " << i;
                return;
            }
        }
        session.check(true);
        // Even seeds end with Enter and odd ones with Ctrl+C, so both endings are tried on lines
        // of many shapes without running the keys twice.
        if (seed % 2 == 0) {
            session.finishWithEnter();
        } else {
            session.finishWithBreak();
        }
        if (HasFailure()) {
            ADD_FAILURE() << "seed " << seed << " at the end";
            return;
        }
    }
}

}  // namespace
}  // namespace mvgen
