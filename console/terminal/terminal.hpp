#pragma once

// The console's contact with the operating system: the terminal's modes,
// the signals, waiting for input, and writing output. Nothing here draws.
// Each job has a file of its own (modes_and_signals.cpp, input_wait.cpp,
// input_deadline.cpp, output.cpp); terminal_state.hpp holds what they share.

#include <cstdint>
#include <string>
#include <string_view>

namespace mvgen {

// ---- The terminal's modes and the signals (modes_and_signals.cpp)

bool inputIsTerminal();
bool outputIsTerminal();

// Opens /dev/null on any of descriptors 0 to 2 that the caller left closed,
// then snapshots the terminal's modes and, while the program is in the
// foreground, switches a terminal on standard input to raw keys without
// echo and without signals (Ctrl+\ and a serial BREAK arrive as input),
// keeping keys typed ahead. The output modes change only when standard
// output is that terminal. Installs the handlers of SIGINT and SIGQUIT
// (break), SIGTERM and SIGHUP (end at once), SIGTSTP and SIGCONT (give the
// terminal back while stopped), and ignores SIGPIPE and SIGXFSZ so that
// failed writes are reported instead of killing the process. exit() and
// std::terminate restore the terminal too.
void takeOverTerminal();

// Whether the terminal marks a BREAK and a 0xFF byte in its input.
bool inputMarksBreaks();

// Puts the terminal's modes back as they were found. Safe to call twice and
// from a signal handler.
void restoreTerminal();

// ---- Waiting for input (input_wait.cpp)

// Drops keys that the terminal holds but the program has not read.
void discardTerminalInput();

// Waits up to `timeoutMs` milliseconds for one more byte from the terminal
// and takes it: at the program's last key, the LF or NUL that a line sends
// after an Enter's CR, in a read of its own, belongs to that Enter and not
// to what reads the terminal next.
void takeRestOfEnter(int timeoutMs);

enum class InputWait { data, timeout, endOfInput, breakKey, continued, woken, deadline };

// Waits up to `timeoutMs` milliseconds (-1: without limit, 0: not at all)
// for input bytes, appending them to `bytes`, or for a break, or until the
// deadline (setInputDeadline) passes. `continued`:
// the program was stopped and continued meanwhile, so the screen may need
// drawing again. `woken`: wakeInputWait was called (the window changed
// size, say: console/terminal/window.hpp).
InputWait waitForInput(int timeoutMs, std::string& bytes);

// The monotonic clock, in milliseconds.
std::int64_t monotonicMs();

// From now on a wait for input that is still going at `moment` (of
// monotonicMs) ends with `deadline`, until another moment is set; 0: waits
// without a deadline. Setting it costs no system call: each wait reads it.
void setInputDeadline(std::int64_t moment);

// Wakes a waitForInput that blocks, or makes the next one return at once;
// safe in a signal handler.
void wakeInputWait();

// Whether a break (SIGINT, SIGQUIT) arrived and has not been taken yet.
bool breakPending();
// Forgets a break that arrived; the next break is a new one.
void clearBreak();

// Sleeps for the given time or until a break arrives.
void pauseUnlessBreak(int milliseconds);

// ---- Writing output (output.cpp)

enum class InputWatch { none, keys };
enum class OutputEnd { written, inputWaiting, breakSignal, lost };

// Writes `bytes` to standard output, waiting for the line as long as it
// holds output back; only a hang-up or a write error ends the wait
// (`lost`: this and all later output is dropped). Watching keys, it looks
// for input before each piece and stops when some is waiting or a break
// signal arrived, leaving in `bytes` what is not written yet.
OutputEnd writeOutput(std::string_view& bytes, InputWatch watch);

// Drops output that the terminal still holds for the line, and lets output
// that was held back flow again, as the terminal's own interrupt key did.
void discardTerminalOutput();

// When output that is not a terminal could not be written (a full disk, a
// closed pipe), writes one line naming the error on standard error and
// returns true: the run then ends with status 1.
bool reportLostOutput();

}  // namespace mvgen
