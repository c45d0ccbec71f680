// The ways the program ends: the normal end, the end after a break or a
// failure report with its exit acknowledgement, and the failure report.

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/screen.hpp"
#include "console/failure.hpp"
#include "console/terminal/held_file.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {

using console_internal::console;
using console_internal::discardTypedAhead;
using console_internal::endForTime;
using console_internal::flushOutput;
using console_internal::InputMode;
using console_internal::KeyRead;
using console_internal::leave;
using console_internal::readTerminalKey;

namespace {

// The short pause of the exit acknowledgement.
constexpr int acknowledgementPauseMs = 150;

// Waits for the key of the exit acknowledgement: any key, a break, the end
// of input, or a limit of the call ends it.
void waitForAcknowledgement() {
    KeyPress key;
    KeyRead read = readTerminalKey(key);
    while (read == KeyRead::continued || read == KeyRead::windowChanged)
        read = readTerminalKey(key);
    // A caller who walked away after a break or a failure report is told so
    // and ends as at any other wait, so that a door does not wait for the
    // caller's key once more.
    if (read == KeyRead::deadline) endForTime();
}

// The one key of a door's caller after the last screen. Keys typed during
// that screen do not count, and a break key is a key like any other here:
// the interview is over.
void holdForLastKey() {
    appendLineBreak(console().screen, console().output);
    appendWrapped(console().screen, "Press any key to hang up.", console().output);
    clearBreak();
    console().breakTyped = false;
    discardTypedAhead();
    KeyPress key;
    KeyRead read = readTerminalKey(key);
    while (read == KeyRead::continued || read == KeyRead::windowChanged)
        read = readTerminalKey(key);
    if (read == KeyRead::deadline) endForTime();
    appendLineBreak(console().screen, console().output);
}

}  // namespace

namespace console_internal {

[[noreturn]] void leave(int status) {
    // An unfinished form is removed: the one it was to replace stays.
    discardHeldFile();
    flushOutput();
    // The last key was a CR whose LF or NUL may still be on its way.
    if (console().mode != InputMode::lines && console().decoder.afterCarriageReturn)
        takeRestOfEnter(enterRestWaitMs);
    restoreTerminal();
    std::exit(reportLostOutput() ? EXIT_FAILURE : status);
}

[[noreturn]] void inputRanOut(std::string_view operation) {
    std::string location(operation);
    location += ", ";
    location += console().step;
    reportFailure(FailureCode::inputPastEndOfFile, location);
}

}  // namespace console_internal

void endProgram() {
    if (console().holdAtEnd && console().mode == InputMode::editedKeys && !console().inputEnded)
        holdForLastKey();
    leave(EXIT_SUCCESS);
}

void abortProgram(AbortCause cause) {
    discardHeldFile();
    // The break being carried out is taken; only a further one cuts what
    // follows short and ends the acknowledgement early.
    clearBreak();
    console().breakTyped = false;
    if (console().mode == InputMode::editedKeys) {
        appendLineBreak(console().screen, console().output);
        appendWrapped(console().screen, "Hit any key to return to system", console().output);
        flushOutput();
        pauseUnlessBreak(acknowledgementPauseMs);
        discardTypedAhead();
        waitForAcknowledgement();
        appendLineBreak(console().screen, console().output);
    }
    leave(cause == AbortCause::failure ? EXIT_FAILURE : EXIT_SUCCESS);
}

void reportFailure(FailureCode code, std::string_view location) {
    // The report stands on a row of its own: a line break first, so that
    // a cursor already in column 1 leaves an empty row above it. It fits
    // on that row: a location too long for it is cut.
    appendLineBreak(console().screen, console().output);
    appendWrapped(console().screen, failureReportRow(code, location, console().screen.width),
                  console().output);
    appendLineBreak(console().screen, console().output);
    abortProgram(AbortCause::failure);
}

}  // namespace mvgen
