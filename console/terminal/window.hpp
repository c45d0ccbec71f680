#pragma once

// The size of the caller's window: its width in columns as the terminal
// reports it, and a note when the window changes size (SIGWINCH).

namespace mvgen {

// The columns of the terminal on standard output; 0 when it cannot tell
// (no terminal, or one that reports no size, as a serial line does).
int terminalColumns();

// Installs the SIGWINCH handler; a change wakes a waitForInput.
void watchWindowSize();

// Whether the window changed size and nobody took the change yet.
bool windowChangePending();
// Takes the change: the next one is a new one.
void takeWindowChange();

}  // namespace mvgen
