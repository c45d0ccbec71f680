#pragma once

// What the caller's terminal can do, as plain data: every control sequence
// the program may send to a terminal, and the key sequences it sends. This
// is the one place that names them. The console fills one of these once at
// the start (console/terminal/terminfo.cpp looks the terminal up); the
// screen model and the line editor take the values from it and never send
// a sequence that is empty here, so they can be tested without a terminal.
//
// A sequence with a count in it (cursor right by n, say) is held as the
// bytes before the count, the count in decimal, and the bytes after it;
// expandCounted() builds it. Anything that wants to send blanks or moves
// more cheaply (cursor-forward runs, say) reads the same struct.

#include <string>

namespace mvgen {

struct CountedSequence {
    std::string before;  // empty with `after`: the terminal lacks it
    std::string after;
    int offset = 0;  // added to the count (an absolute column counted from 0: -1)

    bool present() const { return !before.empty() || !after.empty(); }
    bool operator==(const CountedSequence&) const = default;
};

// `before`, count + offset in decimal, `after`; empty when not present. A
// count of 1 in a plain ECMA-48 control sequence (ESC [ n and one final
// byte) is left out, as ECMA-48 lets it be.
std::string expandCounted(const CountedSequence& sequence, int count);

// How the terminal treats a character written in its last column.
enum class LastColumn {
    // The cursor waits there; the next character goes to the next row, a
    // line break only moves down (terminfo's am with xenl). A terminal that
    // does not wrap at all (no am) is drawn on the same way: the program
    // breaks every row itself, so the next character never lands there.
    waits,
    // The cursor goes on to column 1 of the next row at once (am without
    // xenl): a line break there would leave an empty row.
    wraps,
    // Any of the three (a terminal nothing is known of): no row end can be
    // both written and left the same way on all of them, so the program
    // never writes in that column.
    unknown,
};

struct TerminalCapabilities {
    std::string clearScreen;  // clear: home and erase everything
    std::string home;         // home: the cursor to row 1, column 1
    std::string carriageReturn = "\r";
    std::string left;  // cub1
    CountedSequence leftBy;
    std::string right;  // cuf1
    CountedSequence rightBy;
    CountedSequence toColumn;  // hpa: the count is the column counted from 0
    std::string up;            // cuu1
    CountedSequence upBy;
    std::string down = "\n";  // cud1
    CountedSequence downBy;
    std::string eraseToRowEnd;     // el
    std::string eraseToScreenEnd;  // ed
    std::string insertCell;        // ich1
    CountedSequence insertCells;   // ich
    std::string deleteCell;        // dch1
    CountedSequence deleteCells;   // dch
    std::string beep = "\a";
    LastColumn lastColumn = LastColumn::waits;
    // The width the entry gives the terminal (cols; 0: none), for a line
    // that reports no window size.
    int entryColumns = 0;

    // The keys as the terminal's entry names them (empty: not named).
    std::string keyUp;
    std::string keyDown;
    std::string keyLeft;
    std::string keyRight;
    std::string keyHome;
    std::string keyEnd;
    std::string keyInsert;
    std::string keyDelete;
    std::string keyBackspace;

    bool operator==(const TerminalCapabilities&) const = default;
};

// An xterm, as its terminfo entry describes it: what a terminal screen
// model that names no capabilities assumes, and what the tests use unless
// they take something away.
TerminalCapabilities xtermCapabilities();

// Plain ECMA-48, for a terminal without an entry (no TERM, as on a serial
// or modem line, or a TERM nothing is known of): cursor up, down, right and
// left by counts, erase in line and in display, clear as ESC [ H ESC [ J;
// no insert or delete character and no absolute column. The wrap at the
// last column is `unknown`: both kinds are common among such callers.
TerminalCapabilities baselineCapabilities();

// No sequence at all: what output that is no terminal has.
const TerminalCapabilities& noCapabilities();

// A terminal that moves only by carriage return, backspace and line feed
// (a BBS caller whose software speaks plain ASCII): no clearing, erasing or
// moving up, so it is drawn for as a "dumb" one is. It wraps at once after
// its last column, as such software does.
TerminalCapabilities textOnlyCapabilities();

// The keys that a family of terminals plainly sends, where the entry of one
// of them lacks them: a VT52 (its arrows ESC A to ESC D, as in xterm's VT52
// mode) sends Home as ESC H and End as ESC F.
void addFamilyKeys(TerminalCapabilities& capabilities);

// Whether the terminal can move the cursor left at all (a "dumb" terminal
// cannot: only a carriage return goes back).
bool canMoveLeft(const TerminalCapabilities& capabilities);
// Whether it can move the cursor right by a sequence (apple2e cannot: it
// moves right only by writing the characters there again).
bool canMoveRight(const TerminalCapabilities& capabilities);
// Whether it can move the cursor up a row.
bool canMoveUp(const TerminalCapabilities& capabilities);

}  // namespace mvgen
