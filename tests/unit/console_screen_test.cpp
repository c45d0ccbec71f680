// The screen model: the writing rule, pending wrap at column 80, the bytes
// of line breaks and clearing for a terminal and for plain output, blank
// runs sent as cursor moves, and the cursor moves of appendCursorMove.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "virtual_terminal.hpp"

namespace mvgen {
namespace {

// Feeds text to the functions that append output bytes and compares either the exact bytes or the
// rows an emulated terminal shows after reading them. A ScreenModel and an output string go
// through the calls together: the model carries column, pending wrap and what is known blank from
// one call to the next, so the order of calls decides the bytes. Writer bundles the two for short
// tests, while drawn runs a list of steps on a model its caller keeps. For blank runs the plain
// output of the same steps serves as the reference.
const TerminalCapabilities xterm = xtermCapabilities();

// A plain model is built from the text rules alone, while a terminal model also needs the
// terminal's capabilities and its width. Both wrap at column 80, so the same text can be checked
// on either kind.
ScreenModel modelOf(OutputKind kind) {
    if (kind == OutputKind::terminal) return terminalScreen(xterm, 80, TextRules::utf8Columns);
    return ScreenModel{TextRules::utf8Columns};
}

// Text and model must advance together: each method passes the same screen and out, so a later
// call sees the column and the pending wrap that the earlier one left. printText and printLine may
// move a whole text to a new line first; prompt writes from where the cursor is.
struct Writer {
    ScreenModel screen{TextRules::utf8Columns};
    std::string out;

    explicit Writer(OutputKind kind) : screen(modelOf(kind)) {}
    void printText(std::string_view text) { appendByWritingRule(screen, text, out); }
    void printLine(std::string_view text) {
        appendByWritingRule(screen, text, out);
        appendLineBreak(screen, out);
    }
    void prompt(std::string_view text) { appendWrapped(screen, text, out); }
};

const std::string label17 = "Name of sysop  : ";  // 17 characters

// The label leaves the cursor in column 18, with 80 - 17 = 63 cells left, so a value of 63 just
// fits. It fills column 80 and leaves a wrap pending, which the line break uses up: one LF, then
// column 1.
TEST(WritingRule, ValueOf63StaysBehindA17CharacterLabel) {
    ASSERT_EQ(label17.size(), 17U);
    Writer w(OutputKind::plain);
    w.printText(label17);
    EXPECT_EQ(w.screen.column, 18);
    const std::string value(63, 'v');
    w.printLine(value);
    EXPECT_EQ(w.out, label17 + value + "\n");
    EXPECT_EQ(w.screen.column, 1);
    EXPECT_FALSE(w.screen.pendingWrap);
}

// One character more than the 63 cells left moves the whole value down; it is not split at column
// 80.
TEST(WritingRule, ValueOf64StartsOnTheNextLine) {
    Writer w(OutputKind::plain);
    w.printText(label17);
    const std::string value(64, 'v');
    w.printLine(value);
    EXPECT_EQ(w.out, label17 + "\n" + value + "\n");
}

// Moving to a new line comes before wrapping: 100 characters do not fit in 63 cells, so a break is
// sent first, and only then is the value cut into 80 and 20. Wrapping behind the label would give
// 63 and 37.
TEST(WritingRule, LongValueBehindALabelStartsOnANewLineAndWraps) {
    Writer w(OutputKind::plain);
    w.printText(label17);
    const std::string value(100, 'v');
    w.printLine(value);
    EXPECT_EQ(w.out, label17 + "\n" + std::string(80, 'v') + "\n" + std::string(20, 'v') + "\n");
}

// At column 1 a break would gain no room and would leave an empty row, so even a text longer than
// a row starts at once. The breaks made by wrapping use the same bytes as an explicit line break.
TEST(WritingRule, ValueAtColumnOneIsNeverPrecededByABreak) {
    for (const OutputKind kind : {OutputKind::plain, OutputKind::terminal}) {
        Writer w(kind);
        const std::string value(100, 'v');
        w.printLine(value);
        const std::string lineBreak = kind == OutputKind::plain ? "\n" : "\r\n";
        EXPECT_EQ(w.out, std::string(80, 'v') + lineBreak + std::string(20, 'v') + lineBreak);
    }
}

// Empty text must leave the model alone in both tight spots: with one cell left, and with a wrap
// pending. If it settled the pending wrap, a line break after it would give an empty row.
TEST(WritingRule, EmptyTextNeverBreaks) {
    Writer w(OutputKind::plain);
    w.printText(std::string(79, 'x'));
    w.printText("");
    EXPECT_EQ(w.out, std::string(79, 'x'));
    w.printText("y");  // fills column 80: pending wrap
    EXPECT_TRUE(w.screen.pendingWrap);
    w.printText("");
    EXPECT_EQ(w.out, std::string(79, 'x') + "y");
    EXPECT_TRUE(w.screen.pendingWrap);
}

TEST(WritingRule, TextThatFitsExactlyStays) {
    Writer w(OutputKind::plain);
    w.printText(std::string(40, 'a'));
    w.printText(std::string(40, 'b'));  // room for 40 exactly
    EXPECT_EQ(w.out, std::string(40, 'a') + std::string(40, 'b'));
    EXPECT_TRUE(w.screen.pendingWrap);
    EXPECT_EQ(w.screen.column, 80);
}

// The column stays 80 while a wrap is pending, so counting room from the column alone would give
// one cell too many. The next text then gets a single break, not one for lack of room and another
// for the wrap.
TEST(WritingRule, PendingWrapLeavesNoRoom) {
    Writer w(OutputKind::plain);
    w.printText(std::string(80, 'a'));
    EXPECT_EQ(roomLeft(w.screen), 0);
    w.printText("b");
    EXPECT_EQ(w.out, std::string(80, 'a') + "\nb");
    EXPECT_EQ(w.screen.column, 2);
}

// The value is 126 bytes but 63 characters, and 17 + 63 = 80. Counted in bytes it would not fit in
// the 63 cells left and would be moved to the next line.
TEST(WritingRule, CharactersCountNotBytes) {
    // 63 two-byte characters behind the label stay on its line.
    Writer w(OutputKind::terminal);
    w.printText(label17);
    std::string value;
    for (int i = 0; i < 63; ++i) value += "\xC3\xA9";
    w.printText(value);
    EXPECT_EQ(w.out, label17 + value);
    EXPECT_TRUE(w.screen.pendingWrap);
}

// A full row followed by a line break must end once. The break takes the place of the pending
// wrap, for LF and for CR LF alike.
TEST(PendingWrap, EightyCharactersThenALineBreakGiveNoEmptyRow) {
    Writer plain(OutputKind::plain);
    plain.printLine(std::string(80, 'x'));
    plain.printLine("next");
    EXPECT_EQ(plain.out, std::string(80, 'x') + "\nnext\n");

    Writer terminal(OutputKind::terminal);
    terminal.printLine(std::string(80, 'x'));
    terminal.printLine("next");
    EXPECT_EQ(terminal.out, std::string(80, 'x') + "\r\nnext\r\n");
}

// The wrap is written out as CR LF before the next character instead of being left to the
// terminal, so the 81st character lands in column 1 and the model goes on to column 2.
TEST(PendingWrap, NextCharacterGoesToTheNextRow) {
    Writer w(OutputKind::terminal);
    w.prompt(std::string(80, 'p'));
    EXPECT_TRUE(w.screen.pendingWrap);
    EXPECT_EQ(w.screen.column, 80);
    w.prompt("?");
    EXPECT_EQ(w.out, std::string(80, 'p') + "\r\n?");
    EXPECT_FALSE(w.screen.pendingWrap);
    EXPECT_EQ(w.screen.column, 2);
}

// The prompt has 38 characters and only 10 cells are left. printText would move it down whole, but
// prompt puts its first 10 characters in columns 71 to 80 and the rest on the next row.
TEST(PendingWrap, PromptsIgnoreStepOneOfTheWritingRule) {
    Writer w(OutputKind::plain);
    w.printText(std::string(70, 'a'));
    w.prompt("Is the above information correct (Y/N)");
    // The prompt starts where the cursor is and wraps at column 80.
    EXPECT_EQ(w.out, std::string(70, 'a') + "Is the abo\nve information correct (Y/N)");
}

// Plain output clears with a form feed and returns to column 1 without ending the line before it.
// A beep adds no byte, which is why the expected output stops at the last LF.
TEST(Output, PlainUsesLineFeedAndFormFeed) {
    Writer w(OutputKind::plain);
    w.printText("abc");
    appendClearScreen(w.screen, w.out);
    EXPECT_EQ(w.screen.column, 1);
    w.printLine("x");
    appendBeep(w.screen, w.out);
    EXPECT_EQ(w.out, "abc\fx\n");
}

// Clearing while a wrap is pending drops the wrap: no CR LF goes out before the home and erase
// sequences. Otherwise the next line would begin with a break that the cleared screen does not
// need.
TEST(Output, TerminalUsesCrLfAndEraseSequences) {
    Writer w(OutputKind::terminal);
    w.printText(std::string(80, 'a'));
    appendClearScreen(w.screen, w.out);
    EXPECT_EQ(w.screen.column, 1);
    EXPECT_FALSE(w.screen.pendingWrap);
    w.printLine("x");
    appendBeep(w.screen, w.out);
    EXPECT_EQ(w.out, std::string(80, 'a') + "\x1b[H\x1b[Jx\r\n\a");
}

// The lengths run from 0 to 203 in steps of 7, so the lines include an empty one, several that fit
// and several that wrap. This puts the breaks from wrapping under the same check as the explicit
// ones.
TEST(Output, PlainOutputHasNoControlLanguage) {
    Writer w(OutputKind::plain);
    for (int i = 0; i < 30; ++i) w.printLine(std::string(static_cast<std::size_t>(i * 7), 'z'));
    appendClearScreen(w.screen, w.out);
    appendBeep(w.screen, w.out);
    for (const char c : w.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || byte == '\f' || byte >= 0x20) << int{byte};
        EXPECT_NE(byte, 0x1B);
        EXPECT_NE(byte, '\r');
    }
}

// Blank runs on a terminal: where the screen is known blank, blanks go out
// as the cheaper of the blanks and one cursor-forward sequence, and blanks
// that end a line not at all.

enum class Step { clear, text, line, prompt };

// The step picks the function that drawn calls; for clear the text is ignored.
struct Draw {
    Step step;
    std::string text;
};

// The model is changed in place, so callers can read its column and pending wrap afterwards or go
// on writing from there.
std::string drawn(ScreenModel& screen, const std::vector<Draw>& steps) {
    std::string out;
    for (const Draw& d : steps) {
        switch (d.step) {
        case Step::clear: appendClearScreen(screen, out); break;
        case Step::text: appendByWritingRule(screen, d.text, out); break;
        case Step::line:
            appendByWritingRule(screen, d.text, out);
            appendLineBreak(screen, out);
            break;
        case Step::prompt: appendWrapped(screen, d.text, out); break;
        }
    }
    // The wait for an answer or a key.
    sendHeldBlanks(screen, out);
    return out;
}

// From here on this overload hides the one with three parameters from ordinary name lookup. A
// later call with capabilities still compiles because that one is found through the namespace of
// its arguments.
ScreenModel terminalScreen() { return modelOf(OutputKind::terminal); }

// A cursor-forward sequence costs three bytes plus the digits of its count: 4 bytes for 5 blanks,
// 5 bytes for 12. For 4 blanks both ways cost 4 bytes, and a tie goes to the blanks.
TEST(BlankRuns, BytesOfOneLineOnACleanRow) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {" ", " \r\n"},              // a blank line keeps its one space
        {"x   ", "x\r\n"},           // blanks ending the line cost nothing
        {"     x", "\x1b[5Cx\r\n"},  // five blanks: the sequence is shorter
        {"    x", "    x\r\n"},      // four: as long, the blanks stay
        {"a  b", "a  b\r\n"},        // two: blanks
        {"ab" + std::string(12, ' ') + "c d", "ab\x1b[12Cc d\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScreenModel screen = terminalScreen();
        std::string out;
        appendClearScreen(screen, out);
        // Only the bytes of the line are compared, so those of the clear are thrown away; the
        // model still remembers that the rows are blank.
        out.clear();
        appendByWritingRule(screen, c.text, out);
        appendLineBreak(screen, out);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(BlankRuns, BlanksAsTodayWhereTheScreenIsNotKnownBlank) {
    const std::string text = "     x  ";
    ScreenModel uncleared = terminalScreen();  // as the program finds the screen
    ScreenModel noForward = terminalScreen();  // a terminal without cursor-forward
    noForward.forward = CursorForward{"", "", ""};
    ScreenModel transcript{TextRules::utf8Columns};
    std::string out;
    appendClearScreen(noForward, out);
    appendClearScreen(transcript, out);
    for (ScreenModel* screen : {&uncleared, &noForward, &transcript}) {
        out.clear();
        appendByWritingRule(*screen, text, out);
        appendLineBreak(*screen, out);
        // Two savings are told apart here. The screen that was not cleared keeps its trailing
        // blanks, since old text may stand there. The cleared one without cursor-forward drops
        // them but sends the inner five as blanks. The transcript keeps all its blanks even after
        // a clear.
        EXPECT_EQ(out, screen == &transcript  ? text + "\n"
                       : screen == &noForward ? "     x\r\n"
                                              : text + "\r\n");
    }
}

// The rows that plain output of the same steps shows, the last 24 of them
// after the last cleared screen, wrapped at column 80.
std::vector<std::string> expectedRows(const std::vector<Draw>& steps) {
    // Plain output spells out every blank, so it shows what the reader should see without relying
    // on the shortcuts under test.
    ScreenModel plain{TextRules::utf8Columns};
    const std::string text = drawn(plain, steps);
    std::vector<std::string> rows(1);
    // Without a form feed, rfind gives npos, and adding 1 wraps to 0, so the whole text is used.
    for (const char c : text.substr(text.rfind('\f') + 1)) {
        if (c == '\n') {
            rows.emplace_back();
            continue;
        }
        if (rows.back().size() == 80) rows.emplace_back();
        rows.back() += c;
    }
    if (rows.size() > VirtualTerminal::rows)
        rows.erase(rows.begin(), rows.end() - VirtualTerminal::rows);
    // Trailing blanks are cut because a terminal row is compared without them. For a row of blanks
    // only, npos + 1 is 0 and the row becomes empty.
    for (std::string& r : rows) r.erase(r.find_last_not_of(' ') + 1);
    return rows;
}

TEST(BlankRuns, ScreensReadAsWithBlanks) {
    const std::string indent(9, ' ');
    std::vector<Draw> closing{{Step::clear, ""}};
    // Each round makes six rows, as the indent and the number after it share one. Four rounds make
    // 24, and the last line break opens a 25th, so the terminal must scroll by one row.
    for (int i = 0; i < 4; ++i) {
        closing.push_back(
            {Step::line,
             "     (B) Systems located in the rest of the world can upload the file as"});
        closing.push_back(
            {Step::line, "         a comment to Sysop at The Brackwater in the U.S.A.:"});
        closing.push_back({Step::text, indent});
        closing.push_back(
            {Step::line, "555-555-0147.  For this purpose, you do not have to register as a"});
        closing.push_back({Step::line, "you agree that acceptance or rejection will be at "});
        closing.push_back({Step::line, " "});
        closing.push_back({Step::line, indent + "Morva Admissions"});
    }
    const std::vector<Draw> review{
        {Step::clear, ""},
        {Step::text, "           BBS Name: "},
        {Step::line, "The Lighthouse"},
        {Step::text, "          BBS State: "},
        {Step::line, "ON"},
        {Step::text, "    Length of Operation: "},
        {Step::line, "1 to 2 years"},
        {Step::line, " "},
        {Step::text, "         Supports 300 baud callers: "},
        {Step::line, "N"},
        {Step::line, " "},
        {Step::prompt, "Is the above information correct (Y/N)"},
        {Step::prompt, "? "},
    };
    // The first line has 89 characters: ten of its blanks end row one and five begin the next,
    // before the tail. The second fills its row exactly with blanks. The 72 and 8 characters leave
    // a wrap pending, so "d" starts a row. The last prompt then begins in column 2, puts one blank
    // in column 80 and the other on a new row.
    const std::vector<Draw> meetsColumn80{
        {Step::clear, ""},
        {Step::line, std::string(70, 'a') + std::string(15, ' ') + "tail"},
        {Step::line, std::string(75, 'b') + std::string(5, ' ')},
        {Step::line, "next"},
        {Step::text, std::string(72, 'c')},
        {Step::text, std::string(8, ' ')},
        {Step::prompt, "d"},
        {Step::prompt, std::string(78, 'e') + "  "},
    };
    struct Case {
        const char* name;
        std::vector<Draw> steps;
    };
    const std::vector<Case> cases{
        {"closing screen, scrolled", closing},
        {"board review", review},
        {"runs meeting column 80", meetsColumn80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel screen = terminalScreen();
        const std::string bytes = drawn(screen, c.steps);
        VirtualTerminal terminal;
        terminal.write(bytes);
        const std::vector<std::string> rows = expectedRows(c.steps);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(terminal.row(static_cast<int>(r)), rows[r]) << "row " << r;
        }
        EXPECT_EQ(terminal.cursor().row, static_cast<int>(rows.size()) - 1);
        // The model counts columns from 1 and the emulated terminal from 0.
        EXPECT_EQ(terminal.cursor().col, screen.column - 1);
        ScreenModel plain{TextRules::utf8Columns};
        // The saving must outweigh the terminal's dearer control bytes: CR LF against LF, and six
        // bytes to clear against one.
        EXPECT_LT(bytes.size(), drawn(plain, c.steps).size());
    }
}

TEST(BlankRuns, RowsNotClearedAreOverwrittenWithBlanks) {
    VirtualTerminal terminal;
    // No line break follows the last row, since it would scroll the screen and leave a row without
    // X.
    for (int r = 0; r < VirtualTerminal::rows; ++r)
        terminal.write(std::string(80, 'X') + (r + 1 < VirtualTerminal::rows ? "\r\n" : ""));
    terminal.write("\x1b[H");
    ScreenModel screen = terminalScreen();
    // The model has seen no clear, so the ten blanks must go out as such. The sequence for ten
    // columns would be five bytes shorter but would leave the old X characters showing between "a"
    // and "b".
    terminal.write(drawn(screen, {{Step::line, "a" + std::string(10, ' ') + "b"},
                                  {Step::text, std::string(6, ' ')}}));
    EXPECT_EQ(terminal.row(0), "a" + std::string(10, ' ') + "b" + std::string(68, 'X'));
    EXPECT_EQ(terminal.row(1), std::string(6, ' ') + std::string(74, 'X'));
}

TEST(BlankRuns, AnAnswerAfterBlanksThatEndInColumn80StartsOnTheNextRow) {
    ScreenModel screen = terminalScreen();
    std::string bytes = drawn(
        screen,
        {{Step::clear, ""}, {Step::prompt, std::string(74, 'p') + "?" + std::string(5, ' ')}});
    EXPECT_TRUE(screen.pendingWrap);
    LineEditor editor{TextRules::utf8Columns};
    // The view is started from the model after drawn has sent the held blanks, so it begins with
    // the wrap pending: 75 characters and 5 blanks fill the row. The first key must settle that
    // wrap and land in the first cell of the next row.
    LineView view = startLineView(screen);
    appendLineUpdate(view, editor, applyKey(editor, byteKey('y')), bytes);
    VirtualTerminal terminal;
    terminal.write(bytes);
    EXPECT_EQ(terminal.row(0), std::string(74, 'p') + "?");
    EXPECT_EQ(terminal.row(1), "y");
    EXPECT_EQ(terminal.cursor().row, 1);
    EXPECT_EQ(terminal.cursor().col, 1);
}

// A terminal that wraps at once, as an ANSI-BBS client does: a character
// written in the last column sends the cursor on to column 1 of the next
// row. It reads the plain ECMA-48 that a terminal without an entry is sent.
class WrappingTerminal {
public:
    void write(std::string_view bytes) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const char byte = bytes[at];
            if (byte == '\x1b' && at + 1 < bytes.size() && bytes[at + 1] == '[') {
                // control returns the index of the sequence's final byte, and the loop's own
                // increment steps past it. For a sequence cut short it returns the size, which
                // ends the loop.
                at = control(bytes, at + 2);
            } else if (byte == '\r') {
                column_ = 0;
            } else if (byte == '\n') {
                lineFeed();
            } else if (byte == '\b') {
                column_ = std::max(column_ - 1, 0);
            } else if (static_cast<unsigned char>(byte) >= 0x20) {
                // One byte fills one cell, so this terminal suits ASCII text only. Control bytes
                // not handled above are ignored.
                rows_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] = byte;
                // No wrap is ever pending here: after the last cell the cursor is already on the
                // next row, so a CR LF sent at that point would leave an empty row. That is the
                // difference from the terminals that wait.
                if (++column_ == columns) {
                    column_ = 0;
                    lineFeed();
                }
            }
        }
    }
    std::string row(int r) const {
        const std::string& text = rows_[static_cast<std::size_t>(r)];
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }

private:
    static constexpr int columns = 80;
    static constexpr int height = 24;

    // The column is kept, as only CR returns to the first cell. On the bottom row the top row is
    // dropped and a blank one added, so the number of rows stays the same and row_ does not move.
    void lineFeed() {
        if (row_ + 1 < height) {
            ++row_;
            return;
        }
        rows_.erase(rows_.begin());
        rows_.emplace_back(columns, ' ');
    }
    // The control sequence whose parameters start at `at`; returns its end.
    std::size_t control(std::string_view bytes, std::size_t at) {
        int count = 0;
        while (at < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[at])) != 0 || bytes[at] == ';')) {
            if (bytes[at] != ';') count = count * 10 + (bytes[at] - '0');
            ++at;
        }
        // A missing or zero count moves by one, so ESC [ C and ESC [ 1 C do the same.
        const int steps = std::max(count, 1);
        std::string& current = rows_[static_cast<std::size_t>(row_)];
        // Moves stop at the edges and do not scroll or wrap. A sequence that ends before its final
        // byte, or whose final byte is not listed, fails the test; CHA is among those, so the
        // output checked here must do without it.
        switch (at < bytes.size() ? bytes[at] : '\0') {
        case 'A': row_ = std::max(row_ - steps, 0); break;
        case 'B': row_ = std::min(row_ + steps, height - 1); break;
        case 'C': column_ = std::min(column_ + steps, columns - 1); break;
        case 'D': column_ = std::max(column_ - steps, 0); break;
        case 'H': row_ = column_ = 0; break;
        case 'K':
            // The tail of the row is replaced by as many blanks as it had cells, which keeps the
            // row at 80 characters for later writes by index. The cursor does not move.
            current.replace(static_cast<std::size_t>(column_), std::string::npos,
                            static_cast<std::size_t>(columns - column_), ' ');
            break;
        case 'J':
            current.replace(static_cast<std::size_t>(column_), std::string::npos,
                            static_cast<std::size_t>(columns - column_), ' ');
            for (int r = row_ + 1; r < height; ++r)
                rows_[static_cast<std::size_t>(r)] = std::string(columns, ' ');
            break;
        default: ADD_FAILURE() << "a control sequence this terminal does not know"; break;
        }
        return at;
    }

    // There are always 24 strings of 80 characters, and row_ and column_ count from 0 and stay
    // inside them, so write can index without a check.
    std::vector<std::string> rows_ = std::vector<std::string>(height, std::string(columns, ' '));
    int row_ = 0;
    int column_ = 0;
};

// Without an entry (no TERM) the program cannot know whether the terminal
// waits in its last column, wraps at once or does not wrap at all: it
// leaves that column unused, and the prompt and the first keys typed after
// it must stand in the same cells on all three kinds.
TEST(BlankRuns, WithoutAnEntryTheFirstKeysStandRightOnEveryKindOfWrap) {
    const TerminalCapabilities plain = baselineCapabilities();
    struct Case {
        const char* name;
        std::string prompt;
        std::vector<std::string> rows;  // the prompt's rows, then the typed row
    };
    // With the last column unused a row holds 79 characters. In the first case 74 + 5 = 79 fills
    // the row and "y" opens the next. In the second 75 + 5 = 80, so one blank moves down and
    // stands before "y". A full row of blanks still counts as a row, which puts the keys on the
    // third.
    const std::vector<Case> cases{
        {"blanks held up to column 79",
         std::string(73, 'p') + "?" + std::string(5, ' '),
         {std::string(73, 'p') + "?", "yz"}},
        {"blanks held past column 79",
         std::string(74, 'p') + "?" + std::string(5, ' '),
         {std::string(74, 'p') + "?", " yz"}},
        {"a character in column 79",
         std::string(78, 'p') + "?",
         {std::string(78, 'p') + "?", "yz"}},
        {"a character that would stand in column 80",
         std::string(79, 'p') + "?",
         {std::string(79, 'p'), "?yz"}},
        {"a row of blanks after a row of text",
         std::string(79, 'p') + std::string(79, ' '),
         {std::string(79, 'p'), "", "yz"}},
        {"blanks short of column 79",
         std::string(70, 'p') + std::string(5, ' '),
         {std::string(70, 'p') + "     yz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenModel screen = terminalScreen(plain, 80, TextRules::utf8Columns);
        std::string bytes = drawn(screen, {{Step::clear, ""}, {Step::prompt, c.prompt}});
        LineEditor editor{TextRules::utf8Columns};
        LineView view = startLineView(screen);
        // Two keys are typed because the first has to leave the edge of the row, and the second
        // shows whether the cursor was where the view believed it to be.
        for (const char key : std::string_view("yz")) {
            appendLineUpdate(view, editor,
                             applyKey(editor, byteKey(static_cast<unsigned char>(key))), bytes);
        }
        const int lastRow = static_cast<int>(c.rows.size()) - 1;
        const int column = static_cast<int>(c.rows.back().size());
        VirtualTerminal waits;
        waits.write(bytes);
        VirtualTerminal stays(EdgeKind::stays);
        stays.write(bytes);
        WrappingTerminal wraps;
        wraps.write(bytes);
        // The row below the typed one is checked too and must be empty, so a stray character there
        // is noticed.
        for (int r = 0; r <= lastRow + 1; ++r) {
            const std::string expected =
                r <= lastRow ? c.rows[static_cast<std::size_t>(r)] : std::string();
            EXPECT_EQ(waits.row(r), expected) << "waits, row " << r;
            EXPECT_EQ(stays.row(r), expected) << "does not wrap, row " << r;
            EXPECT_EQ(wraps.row(r), expected) << "wraps, row " << r;
        }
        EXPECT_EQ(waits.cursor().row, lastRow);
        EXPECT_EQ(waits.cursor().col, column);
        EXPECT_EQ(stays.cursor().row, lastRow);
        EXPECT_EQ(stays.cursor().col, column);
        EXPECT_EQ(wraps.cursorRow(), lastRow);
        EXPECT_EQ(wraps.cursorColumn(), column);
    }
}

// appendCursorMove: the moves the line editor needs, each by short bytes.
std::string move(CursorPlace from, CursorPlace to, std::string_view rewrite = {}) {
    // Places hold a row counted from 0, a column counted from 1 and an optional pending wrap. The
    // rewrite is the text already standing between the two places, which may be sent again to move
    // right; left empty, it offers no such way.
    std::string out;
    appendCursorMove(xtermCapabilities(), from, to, rewrite, out);
    return out;
}

TEST(CursorMove, SamePlaceWritesNothing) {
    EXPECT_EQ(move({0, 10}, {0, 10}), "");
    EXPECT_EQ(move({2, 1}, {2, 1}), "");
}

// The shortest bytes win. Rewriting "ab" costs 2 bytes against 4 for the sequence; for "abcd" both
// cost 4 and the sequence is taken. From column 10 to 30 the relative and the absolute move both
// cost 5, and the absolute one is expected.
TEST(CursorMove, HorizontalOnOneRow) {
    EXPECT_EQ(move({0, 10}, {0, 9}), "\b");
    EXPECT_EQ(move({0, 10}, {0, 8}), "\b\b");
    EXPECT_EQ(move({0, 10}, {0, 1}), "\r");
    EXPECT_EQ(move({0, 2}, {0, 1}).size(), 1U);  // CR or BS
    EXPECT_EQ(move({0, 10}, {0, 11}), "\x1b[C");
    EXPECT_EQ(move({0, 10}, {0, 11}, "a"), "a");
    EXPECT_EQ(move({0, 10}, {0, 12}, "ab"), "ab");
    EXPECT_EQ(move({0, 10}, {0, 14}, "abcd"), "\x1b[4C");
    EXPECT_EQ(move({0, 10}, {0, 30}), "\x1b[30G");
    EXPECT_EQ(move({0, 30}, {0, 20}), "\x1b[20G");
    EXPECT_EQ(move({0, 50}, {0, 2}), "\x1b[2G");
    EXPECT_EQ(move({0, 80}, {0, 1}), "\r");
    // A rewrite of one multi-byte character costs its bytes: CUF is cheaper.
    EXPECT_EQ(move({0, 10}, {0, 11}, "\xE2\x82\xAC"), "\x1b[C");
    EXPECT_EQ(move({0, 10}, {0, 11}, "\xC3\xA9"), "\xC3\xA9");
}

// Going down, three LFs cost 3 bytes against 4 for the sequence, but five cost 5 against 4. LF is
// taken to keep the column, so a move to column 1 of the next row needs a CR as well.
TEST(CursorMove, VerticalMoves) {
    EXPECT_EQ(move({1, 5}, {0, 5}), "\x1b[A");
    EXPECT_EQ(move({3, 5}, {0, 5}), "\x1b[3A");
    EXPECT_EQ(move({0, 5}, {1, 5}), "\n");
    EXPECT_EQ(move({0, 5}, {3, 5}), "\n\n\n");
    EXPECT_EQ(move({0, 5}, {5, 5}), "\x1b[5B");
    EXPECT_EQ(move({0, 80}, {1, 1}), "\n\r");
    EXPECT_EQ(move({1, 1}, {0, 80}), "\x1b[A\x1b[80G");
    // A rewrite holds what stands on the row the cursor goes to.
    EXPECT_EQ(move({0, 5}, {1, 6}, "x"), "\nx");
}

TEST(CursorMove, PendingWrapStartsWithCarriageReturn) {
    // From the pending-wrap state, terminals agree on CR only.
    EXPECT_EQ(move({0, 80, true}, {0, 1}), "\r");
    // Even a move to the same cell writes bytes here: the CR ends the pending state, and the
    // column is then set anew. Without it the next character would still wrap.
    EXPECT_EQ(move({0, 80, true}, {0, 80}), "\r\x1b[80G");
    EXPECT_EQ(move({0, 80, true}, {1, 1}), "\r\n");
    EXPECT_EQ(move({1, 80, true}, {0, 5}), "\r\x1b[A\x1b[5G");
}

TEST(CursorMove, NeverLongerThanTheObviousAlternatives) {
    // For every pair of columns on one row, the move is no longer than CHA,
    // CUF/CUB with a count, BS repeated, or CR followed by CUF.
    for (int from = 1; from <= 80; ++from) {
        for (int to = 1; to <= 80; ++to) {
            const std::string bytes = move({0, from}, {0, to});
            if (from == to) {
                EXPECT_EQ(bytes, "");
                continue;
            }
            // CHA is ESC, [, the digits of the column and the final letter, so column 9 costs 4
            // bytes and column 10 costs 5. A relative move by one leaves its count out and costs
            // 3.
            const std::size_t cha = 3 + std::to_string(to).size();
            const int distance = from > to ? from - to : to - from;
            const std::size_t relative = distance == 1 ? 3 : 3 + std::to_string(distance).size();
            std::size_t bound = cha < relative ? cha : relative;
            // BS goes left only, at one byte a column: from 30 to 28 it lowers the bound from 4 to
            // 2.
            if (to < from && static_cast<std::size_t>(distance) < bound)
                bound = static_cast<std::size_t>(distance);
            if (to == 1) bound = 1;
            if (to > 1) {
                const std::size_t crForward = 1 + (to == 2 ? 3 : 3 + std::to_string(to - 1).size());
                if (crForward < bound) bound = crForward;
            }
            // The bound is an upper limit, so a shorter move than those listed would pass as well.
            // No rewrite is offered, so these lengths come from control bytes alone.
            EXPECT_LE(bytes.size(), bound) << from << " -> " << to;
        }
    }
}

}  // namespace
}  // namespace mvgen
