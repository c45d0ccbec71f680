#pragma once

// The program's own model of the cursor and the bytes that drive it. The
// terminal is never asked where its cursor is: every move is computed here.
//
// Every terminal control sequence the program writes (ECMA-48):
//   CR (0x0D), LF (0x0A)     line break as CR LF; CR alone to column 1
//   BS (0x08)                one column left
//   BEL (0x07)               the beep
//   ESC [ H  ESC [ J         clear the screen: cursor home, erase to its end
//   ESC [ J                  erase from the cursor to the end of the screen
//   ESC [ K                  erase from the cursor to the end of the row
//   ESC [ n A / ESC [ n B    cursor up / down n rows (n omitted for 1)
//   ESC [ n C / ESC [ n D    cursor right / left n columns (n omitted for 1)
//   ESC [ n G                cursor to column n
//   ESC [ n @ / ESC [ n P    insert / delete n cells at the cursor, shifting
//                            the rest of the row (an edit in a long line)
// Output that is not a terminal gets none of these: a line break is LF, a
// cleared screen is one form feed (0x0C), and there is no beep.

#include <string>
#include <string_view>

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

// Where the cursor stands. After a character in column 80 the cursor is in
// the pending-wrap state: the next character goes to column 1 of the next
// row, while a line break only moves to the next row.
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
    OutputKind kind = OutputKind::plain;
    int column = 1;
    bool pendingWrap = false;
    bool rowAheadBlank = false;   // the cells from the cursor to the row's end
    bool rowsBelowBlank = false;  // the rows below the cursor's row
    int heldBlanks = 0;           // blanks in the model not sent yet
    CursorForward forward;
};

// ESC [ n and the final byte; n is left out when it is 1.
std::string controlSequence(std::size_t count, char final);

// Room left on the current row: 81 minus the column, 0 while a wrap is pending.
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
// One character's bytes; breaks the line first where it would pass column 80.
void appendCharacter(ScreenModel& screen, std::string_view bytes, std::string& out);
// Each character of the text in turn, wrapping at column 80.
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
// another. `rewrite`, when not empty, holds the characters that stand between
// the two places on one row: writing them again moves right as well.
void appendCursorMove(const CursorPlace& from, const CursorPlace& to, std::string_view rewrite,
                      std::string& out);

}  // namespace mvgen
