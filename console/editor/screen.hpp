#pragma once

// The program's own model of the cursor and the bytes that drive it. The
// terminal is never asked where its cursor is: every move is computed here.
//
// On a terminal every control sequence comes from the terminal's
// capabilities (capabilities.hpp), and the screen is as wide as the
// terminal up to 80 columns. A line break is CR LF; with output processing
// off a line feed moves straight down, on every terminal.
// Output that is not a terminal gets no control sequences: a line break is
// LF, a cleared screen is one form feed (0x0C), there is no beep, and the
// text is laid out for 80 columns of one character each.

#include <functional>
#include <string>
#include <string_view>

#include "console/editor/capabilities.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

inline constexpr int screenWidth = 80;

enum class OutputKind { terminal, plain };

// The terminal's cursor-forward sequences: one column, and n columns as
// the bytes before and after the count. Empty: the terminal has none.
struct CursorForward {
    std::string one = "\x1b[C";
    std::string countedBefore = "\x1b[";
    std::string countedAfter = "C";
};

// Where the cursor stands. After a character in the last column (`width`)
// the cursor is in the pending-wrap state: the next character goes to
// column 1 of the next row, while a line break only moves to the next row.
// On a terminal whose cursor goes on to the next row at once (`lastColumn`
// wraps), the cursor already stands in column 1 of that row in this state,
// and a line break writes nothing.
//
// On a terminal the model also knows where the screen is blank: the rest of
// the cursor's row, and every row below it, once the screen was cleared and
// only written from the top down (a row that scrolls in is blank too).
// Blanks written there are held instead of sent: the cursor moves over them
// in the model, and the terminal's cursor follows by the cheaper of the
// blanks and a cursor-forward sequence once something is written behind
// them. Blanks that end a line are never sent, except on a line of blanks
// only (the screens' blank lines keep their one space).
struct ScreenModel {
    explicit ScreenModel(TextRules textRules) : rules(textRules) {}
    OutputKind kind = OutputKind::plain;
    int column = 1;
    bool pendingWrap = false;
    bool rowAheadBlank = false;   // the cells from the cursor to the row's end
    bool rowsBelowBlank = false;  // the rows below the cursor's row
    int heldBlanks = 0;           // blanks in the model not sent yet
    CursorForward forward;
    int width = screenWidth;
    // How the terminal treats the cell behind the last column the program
    // writes in (`width`): waits or wraps, never unknown. Where the terminal's
    // wrap is unknown, `width` stops one column short of the terminal's last,
    // and the program breaks every row itself, as for a terminal that waits.
    LastColumn lastColumn = LastColumn::waits;
    // `width` is the terminal's own last column (not one short of it, nor
    // 80 of a wider window): a cursor waiting behind it stands in that cell.
    bool widthIsTerminals = true;
    // How the shown text's bytes form characters and cells.
    TextRules rules;
    // The terminal's sequences; none for output that is no terminal.
    std::reference_wrapper<const TerminalCapabilities> capabilities = noCapabilities();
};

// The model for a terminal with these capabilities and `columns` columns
// (0: unknown, taken as the entry's cols, or 80 where it gives none): as
// wide as the terminal up to 80 columns, one column less where the
// terminal's wrap is unknown.
ScreenModel terminalScreen(const TerminalCapabilities& capabilities, int columns, TextRules rules);

// The same terminal, grown or shrunk to `columns`; the cursor stays within
// the row.
void resizeScreen(ScreenModel& screen, int columns);

// Room left on the current row: the cells from the cursor to the last
// column, 0 while a wrap is pending.
int roomLeft(const ScreenModel& screen);

// Sends the blanks held so far, so that the terminal's cursor stands where
// the model's does: before a wait for input, and before any bytes written
// past the model (the line editor's).
void sendHeldBlanks(ScreenModel& screen, std::string& out);
// The cheaper of `count` blanks and the cursor-forward sequence over them.
std::string blanksOrForward(const CursorForward& forward, int count);

void appendLineBreak(ScreenModel& screen, std::string& out);
void appendClearScreen(ScreenModel& screen, std::string& out);
void appendBeep(const ScreenModel& screen, std::string& out);
// The bytes that show one character. On a terminal a byte that is no part
// of a UTF-8 character is sent as U+FFFD: terminals differ in how many cells
// they give a broken sequence, and a later byte could join it. So is a C1
// control character, which the terminal would obey instead of showing.
std::string_view shownCharacter(OutputKind kind, std::string_view character);
// The same by the rules of the locale: in a single-byte locale every byte
// is shown as it is.
std::string_view shownCharacter(const CharacterCells& cells, std::string_view character);
// One character's bytes; breaks the line first where it would pass the last
// column. A wide character never starts in the last column: a blank fills
// that cell, as terminals leave it.
void appendCharacter(ScreenModel& screen, std::string_view bytes, std::string& out);
// Each character of the text in turn, wrapping at the last column.
void appendWrapped(ScreenModel& screen, std::string_view text, std::string& out);
// The writing rule: a text that does not fit in the rest of a started row
// begins on the next row; then it is written wrapping at column 80.
void appendByWritingRule(ScreenModel& screen, std::string_view text, std::string& out);

// A cursor position on the terminal, relative to a fixed first row.
struct CursorPlace {
    int row = 0;
    int column = 1;
    bool pendingWrap = false;
};

// Appends the shortest bytes that move the cursor from one place to
// another with the terminal's sequences. `rewrite`, when not empty, holds
// the characters that stand on the target row from the cursor's column (1
// after a pending wrap) up to the target column: writing them again moves
// right as well, the only way right on a terminal without cursor-right. The
// terminal must be able to move left and up (canMoveLeft, canMoveUp).
void appendCursorMove(const TerminalCapabilities& capabilities, const CursorPlace& from,
                      const CursorPlace& to, std::string_view rewrite, std::string& out);

// The terminal's sequence for inserting or deleting `count` cells at the
// cursor; empty when it has neither the counted nor the single form.
std::string insertCellsSequence(const TerminalCapabilities& capabilities, std::size_t count);
std::string deleteCellsSequence(const TerminalCapabilities& capabilities, std::size_t count);

}  // namespace mvgen
