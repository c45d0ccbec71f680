// Taking the terminal over and giving it back: its modes, and the signals
// that break, end, stop and continue the program.

#include "console/terminal/terminal.hpp"

#include "console/terminal/held_file.hpp"
#include "console/terminal/terminal_state.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace mvgen {

namespace terminal_internal {

TerminalState state;
IoState io;

namespace {

enum class OutputModes { keep, raw };

// Every key arrives as input, the break key too: no signal of the terminal
// reaches the caller's process group, so a script that runs the program
// goes on after it. A BREAK on the line arrives marked (PARMRK), and so does
// a received 0xFF byte, which the key decoder turns back into one byte.
termios rawModesFrom(const termios& original, OutputModes output) {
    termios raw = original;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | INPCK | ISTRIP | INLCR |
                                          IGNCR | ICRNL | IXON);
    raw.c_iflag |= PARMRK;
    // Output that goes elsewhere (a pipe to tee that writes to this
    // terminal) keeps the terminal's line-end handling.
    if (output == OutputModes::raw) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
    // With the signals off these characters mean nothing to the terminal,
    // but a telnet server reads them to carry out its client's Interrupt
    // Process, Break, Abort and Erase Character (it writes an undefined one
    // as a NUL): they name the keys that do the same here.
    raw.c_cc[VINTR] = 0x03;   // Ctrl+C
    raw.c_cc[VQUIT] = 0x1C;   // Ctrl+\, the break key
    raw.c_cc[VERASE] = 0x7F;  // Backspace
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// A terminal that has no foreground group of ours (none at all, as under
// `setsid`) is ours to use.
bool inForeground() {
    const pid_t group = tcgetpgrp(STDIN_FILENO);
    return group < 0 || group == getpgrp();
}

}  // namespace

// Takes the terminal over when it is wanted, not yet done, and the program
// is in the foreground: a background job leaves the modes to the shell
// until it is brought to the foreground. A change that is interrupted or
// refused is not counted as done; the next wait for input or the next
// SIGCONT tries again. Async-signal-safe.
// The modes are snapshot then too, not before: a shell gives its job the
// terminal in the modes the job is to get back. Returns whether the
// terminal was taken over now.
bool applyRawModes() {
    if (state.haveTerminal == 0 || state.wanted == 0 || state.taken != 0 || !inForeground())
        return false;
    if (state.haveSaved == 0) {
        if (tcgetattr(STDIN_FILENO, &state.saved) != 0) return false;
        state.raw = rawModesFrom(
            state.saved, state.outputIsInputTerminal ? OutputModes::raw : OutputModes::keep);
        state.haveSaved = 1;
    }
    if (tcsetattr(STDIN_FILENO, TCSANOW, &state.raw) != 0) return false;
    state.taken = 1;
    return true;
}

}  // namespace terminal_internal

namespace {

using terminal_internal::applyRawModes;
using terminal_internal::io;
using terminal_internal::state;
using terminal_internal::wakeWaiter;

void onBreakSignal(int) {
    const int savedErrno = errno;
    state.breakArrived = 1;
    wakeWaiter();
    errno = savedErrno;
}

// SIGTERM and SIGHUP end the program at once, the way the caller expects of
// the signal, after removing an unfinished form and giving the terminal back.
void onEndSignal(int signalNumber) {
    restoreTerminal();
    discardHeldFile();
    (void)signal(signalNumber, SIG_DFL);
    (void)raise(signalNumber);
}

void onStopSignal(int) {
    const int savedErrno = errno;
    const sig_atomic_t wasWanted = state.wanted;
    restoreTerminal();
    (void)signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    (void)raise(SIGTSTP);
    // Unblocking delivers the stop now; the process goes on from here once
    // it is continued.
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
    struct sigaction again {};
    again.sa_handler = onStopSignal;
    sigemptyset(&again.sa_mask);
    (void)sigaction(SIGTSTP, &again, nullptr);
    state.wanted = wasWanted;
    (void)applyRawModes();
    errno = savedErrno;
}

void onContinueSignal(int) {
    const int savedErrno = errno;
    // Whoever stopped the process may have changed the modes meanwhile:
    // they are applied afresh, and the screen is drawn again.
    state.taken = 0;
    (void)applyRawModes();
    state.continued = 1;
    wakeWaiter();
    errno = savedErrno;
}

void install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a break must end a blocked read or poll at once.
    (void)sigaction(signalNumber, &action, nullptr);
}

// A caller that started the program with the signal ignored (nohup, a
// background job of a shell without job control) keeps it ignored.
void installUnlessIgnored(int signalNumber, void (*handler)(int)) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
    install(signalNumber, handler);
}

// The safety net for a way out that bypasses the console's own: a stray
// exit() or a fatal std::terminate still gives the terminal back and leaves
// no unfinished form behind.
void restoreAtExit() {
    discardHeldFile();
    restoreTerminal();
}

[[noreturn]] void restoreAndTerminate() {
    restoreAtExit();
    std::abort();
}

// A caller may start the program with a standard descriptor closed; the
// program's own descriptors (the wake-up pipe) must not take its place.
void openMissingStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        // open() takes the lowest free descriptor, which is this one.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) (void)close(opened);
    }
}

bool sameTerminal(int first, int second) {
    struct stat a {};
    struct stat b {};
    return isatty(first) == 1 && isatty(second) == 1 && fstat(first, &a) == 0 &&
           fstat(second, &b) == 0 && a.st_rdev == b.st_rdev;
}

}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void takeOverTerminal() {
    openMissingStandardDescriptors();
    (void)std::atexit(restoreAtExit);
    (void)std::set_terminate(restoreAndTerminate);
    terminal_internal::openWakePipe();
    state.outputIsInputTerminal = sameTerminal(STDIN_FILENO, STDOUT_FILENO);
    terminal_internal::setUpOutputForLine();
    if (inputIsTerminal()) {
        state.haveTerminal = 1;
        state.wanted = 1;
    }
    installUnlessIgnored(SIGINT, onBreakSignal);
    install(SIGQUIT, onBreakSignal);
    install(SIGTERM, onEndSignal);
    installUnlessIgnored(SIGHUP, onEndSignal);
    install(SIGTSTP, onStopSignal);
    install(SIGCONT, onContinueSignal);
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
    // TCSANOW keeps what was typed ahead for the first prompt.
    (void)applyRawModes();
    int queued = 0;
    if (state.taken != 0 && (state.saved.c_iflag & ICRNL) != 0 &&
        ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0) {
        io.typedAheadCooked = static_cast<std::size_t>(queued);
    }
}

bool inputMarksBreaks() { return state.haveTerminal != 0; }

void restoreTerminal() {
    state.wanted = 0;
    if (state.taken != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
        state.taken = 0;
    }
}

}  // namespace mvgen
