#pragma once

// The console dialogue: everything the user sees and types passes through
// these primitives. They are the only code that touches standard input,
// standard output and the terminal's modes.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/editor/text.hpp"

#include "console/failure.hpp"

namespace mvgen {

// The terminal to draw for where TERM names none (unset or empty).
enum class TerminalWithoutTerm {
    ecma48,    // plain ECMA-48 (a serial or modem line)
    textOnly,  // moves only by CR, BS and LF: drawn for as TERM=dumb is
    ansiBbs,   // a BBS caller's ANSI terminal
};

// How long a call may last, for a door: off unless set. A limit that ends
// the call writes a notice on a row of its own, removes an unfinished form,
// restores the terminal and ends with the limit's status, without the exit
// acknowledgement.
struct CallLimits {
    // A wait for input that gets no byte for this long ends the call with
    // idleStatus; 0: waits without limit.
    std::int64_t idleMs = 0;
    // The call ends with timeUpStatus this long after startConsole; -1: no
    // limit.
    std::int64_t lengthMs = -1;
};

constexpr int idleStatus = 3;
constexpr int timeUpStatus = 4;

struct ConsoleSettings {
    TerminalWithoutTerm withoutTerm = TerminalWithoutTerm::ecma48;
    CallLimits limits;
    // A door whose connection ends with the program: the normal end waits
    // for a key, so that the caller can read the last screen before the
    // caller's window closes with the connection.
    bool holdAtEnd = false;
    // The character set of the caller's bytes and screen, an iconv name
    // that knownCallerCharset takes; empty: the locale's.
    std::string callerCharset;
};

// Takes over the console: snapshots the terminal's modes, switches a terminal
// on standard input to raw keys, installs the signal handlers. The text
// rules (console/locale.hpp) hold for every answer, typed or redirected;
// the settings are a door's. Call once, before anything is shown.
void startConsole(TextRules textRules, const ConsoleSettings& settings = {});

// Clears the text area; the cursor goes to row 1, column 1.
void clearScreen();
// Writes the text by the writing rule, then a line break.
void printLine(std::string_view text);
// Writes the text by the writing rule; the cursor stays behind it.
void printText(std::string_view text);

// The three prompts. At a terminal, the line editor starts with `start` as
// if it had been typed (shown behind the prompt, the cursor at its end, in
// overtype mode), every time the prompt is shown; an empty `start` shows
// nothing. Redirected input ignores it: a line there is the whole answer.

// Shows the prompt and "? ", reads a line and returns its one answer item;
// asks again (with "Redo from start") until the line holds exactly one item.
std::string promptAnswer(std::string_view prompt, std::string_view start = {});
// Shows the prompt and "? ", reads a line and returns its number, rounded to
// single precision; asks again until the line holds exactly one number.
float promptNumber(std::string_view prompt, std::string_view start = {});
// Shows the prompt unchanged, reads a line and returns it as typed.
std::string promptLine(std::string_view prompt, std::string_view start = {});

// Waits for one key press and consumes it; nothing is shown. At the end of
// redirected input the program ends as endProgram does.
void waitForKey();

// Normal end: closes open files, restores the terminal, exit status 0.
// Held for a door (ConsoleSettings::holdAtEnd) where both ends are a
// terminal and input has not ended: "Press any key to hang up." first, and
// a key, the break key or the idle limit ends the wait.
[[noreturn]] void endProgram();

enum class AbortCause { breakKey, failure };
// End after "*Break*" or a failure report: closes open files, shows the exit
// acknowledgement when both ends are a terminal, restores the terminal and
// ends with status 0 after a break, 1 after a failure.
[[noreturn]] void abortProgram(AbortCause cause);

// How the answers' bytes form characters: the rules startConsole was given.
// The form's description is cut by them, so that a character and its
// combining characters stay together.
TextRules answerTextRules();

// Names the interview step that runs now; failure reports quote it.
void setCurrentStep(std::string_view step);

// ---- The break key: the console's own way out, from inside any prompt or
// output primitive, and the driver's between steps of work that waits for
// no key.

// Whether a break waits to be carried out: a break signal, or a break key
// typed while output went out.
bool breakArrived();

// Carries out the break: "*Break*" behind what is shown, then the end as
// abortProgram(AbortCause::breakKey).
[[noreturn]] void endOnBreak();

// Carries out a break that arrived while the program was busy: call between
// steps of work that does not wait for keys.
void honourPendingBreak();

// Writes the failure report on a row of its own, cut to fit that row, and
// ends through abortProgram.
[[noreturn]] void reportFailure(FailureCode code, std::string_view location);

}  // namespace mvgen
