#pragma once

// The console's contact with the operating system: the terminal's modes,
// the signals, waiting for input, and writing output. Nothing here draws.

#include <string>
#include <string_view>

namespace mvgen {

bool inputIsTerminal();
bool outputIsTerminal();

// Snapshots the terminal's modes and switches a terminal on standard input to
// raw keys without echo, keeping keys typed ahead. Installs the handlers of
// SIGINT and SIGQUIT (break), SIGTERM and SIGHUP (end at once), SIGTSTP and
// SIGCONT (give the terminal back while stopped), and ignores SIGPIPE and
// SIGXFSZ so that failed writes are reported instead of killing the process.
// exit() and std::terminate restore the terminal too.
void takeOverTerminal();

// Puts the terminal's modes back as they were found. Safe to call twice and
// from a signal handler.
void restoreTerminal();

// Drops keys that the terminal holds but the program has not read.
void discardTerminalInput();

enum class InputWait { data, timeout, endOfInput, breakKey };

// Waits up to `timeoutMs` milliseconds (-1: without limit) for input bytes,
// appending them to `bytes`, or for a break.
InputWait waitForInput(int timeoutMs, std::string& bytes);

// Whether a break (SIGINT, SIGQUIT) arrived and has not been taken yet.
bool breakPending();
// Forgets a break that arrived; the next break is a new one.
void clearBreak();

// Writes all bytes to standard output. A console that cannot be written to
// (a hung-up terminal, a closed pipe) loses the output: the program goes on
// and ends at its next read.
void writeOutput(std::string_view bytes);

// Sleeps for the given time or until a break arrives.
void pauseUnlessBreak(int milliseconds);

}  // namespace mvgen
