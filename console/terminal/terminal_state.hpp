#pragma once

// What the terminal's files share, and nothing else includes: the state the
// signal handlers touch, and the few steps one job takes for another.

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <termios.h>

namespace mvgen::terminal_internal {

// What the signal handlers touch: the flags they set, each a volatile
// sig_atomic_t, and the plain values they read (and, in applyRawModes,
// snapshot), set up before the handlers are installed.
struct TerminalState {
    termios saved{};
    termios raw{};
    volatile sig_atomic_t taken = 0;         // raw modes are in force
    volatile sig_atomic_t haveTerminal = 0;  // standard input is a terminal
    volatile sig_atomic_t haveSaved = 0;     // its modes were snapshot in the foreground
    volatile sig_atomic_t wanted = 0;  // raw modes belong on the terminal while in the foreground
    volatile sig_atomic_t breakArrived = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t woken = 0;  // wakeInputWait was called
    int wakePipe[2] = {-1, -1};
    bool outputIsInputTerminal = false;
};

extern TerminalState state;

// What no signal handler touches: how output goes out and how it went, and
// the input typed before the take-over.
struct IoState {
    std::size_t outputPieceBytes = 256;
    bool outputLost = false;
    int outputError = 0;  // errno of the write that failed, 0 for a hang-up
    // Bytes typed before the raw modes took effect, still queued: they went
    // through the caller's modes, whose ICRNL made each Enter a line feed.
    std::size_t typedAheadCooked = 0;
};

extern IoState io;

// modes_and_signals.cpp: takes the terminal over when that is due now;
// whether it did. Async-signal-safe.
bool applyRawModes();

// input_wait.cpp: the pipe through which a signal handler wakes a wait.
void openWakePipe();
void wakeWaiter();  // async-signal-safe
void drainWakePipe();

// input_deadline.cpp: the milliseconds left until the input deadline, 0
// once it has passed, -1 when there is none.
std::int64_t msUntilInputDeadline();

// output.cpp: how output goes out on the line that standard output is: how
// many bytes between two looks at the input, and at what pace.
void setUpOutputForLine();

}  // namespace mvgen::terminal_internal
