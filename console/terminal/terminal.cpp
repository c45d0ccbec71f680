#include "console/terminal/terminal.hpp"

#include "console/terminal/held_file.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace mvgen {

namespace {

// Everything the signal handlers touch: plain values set up before the
// handlers are installed.
struct TerminalState {
    termios saved{};
    termios raw{};
    volatile sig_atomic_t taken = 0;  // raw modes are in force
    volatile sig_atomic_t haveSaved = 0;
    volatile sig_atomic_t breakArrived = 0;
    int wakePipe[2] = {-1, -1};
    bool outputBroken = false;
    // Bytes typed before the raw modes took effect, still queued: they went
    // through the caller's modes, whose ICRNL made each Enter a line feed.
    std::size_t typedAheadCooked = 0;
};

TerminalState state;

void applyRawModes() {
    if (state.haveSaved != 0) {
        // A failure leaves the modes as they are; there is nothing better to do.
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &state.raw);
        state.taken = 1;
    }
}

void wakeWaiter() {
    const char byte = 'b';
    // A full pipe already holds a wake-up; losing this one is harmless.
    [[maybe_unused]] const ssize_t written = write(state.wakePipe[1], &byte, 1);
}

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
    const bool wasTaken = state.taken != 0;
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
    if (wasTaken) applyRawModes();
    errno = savedErrno;
}

void onContinueSignal(int) {
    const int savedErrno = errno;
    // Whoever stopped the process may have changed the modes meanwhile.
    if (state.taken != 0) applyRawModes();
    errno = savedErrno;
}

void install(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a break must wake a blocked poll at once.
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

void openWakePipe() {
    if (pipe(state.wakePipe) != 0) return;
    for (const int fd : state.wakePipe) {
        (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void drainWakePipe() {
    char sink[64];
    while (read(state.wakePipe[0], sink, sizeof sink) > 0) {
    }
}

termios rawModesFrom(const termios& original) {
    termios raw = original;
    // A BREAK on a serial line keeps raising SIGINT, which breaks.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_iflag |= BRKINT;
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Signals stay on for Ctrl+\ alone: it raises SIGQUIT, the break key.
    // Ctrl+C and Ctrl+Z arrive as keys.
    raw.c_lflag |= ISIG;
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    raw.c_cc[VQUIT] = 0x1C;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void takeOverTerminal() {
    (void)std::atexit(restoreAtExit);
    (void)std::set_terminate(restoreAndTerminate);
    openWakePipe();
    if (inputIsTerminal() && tcgetattr(STDIN_FILENO, &state.saved) == 0) {
        state.raw = rawModesFrom(state.saved);
        state.haveSaved = 1;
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
    applyRawModes();
    int queued = 0;
    if (state.taken != 0 && (state.saved.c_iflag & ICRNL) != 0 &&
        ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0) {
        state.typedAheadCooked = static_cast<std::size_t>(queued);
    }
}

void restoreTerminal() {
    if (state.taken != 0) {
        (void)tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
        state.taken = 0;
    }
}

void discardTerminalInput() {
    if (state.haveSaved != 0) (void)tcflush(STDIN_FILENO, TCIFLUSH);
    state.typedAheadCooked = 0;
}

bool breakPending() { return state.breakArrived != 0; }

void clearBreak() {
    state.breakArrived = 0;
    drainWakePipe();
}

InputWait waitForInput(int timeoutMs, std::string& bytes) {
    for (;;) {
        if (state.breakArrived != 0) return InputWait::breakKey;
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
        const int ready = poll(watched, state.wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return InputWait::endOfInput;
        }
        if (state.breakArrived != 0) return InputWait::breakKey;
        if (ready == 0) return InputWait::timeout;
        if (watched[1].revents != 0) drainWakePipe();
        if (watched[0].revents == 0) continue;
        char chunk[4096];
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
            const auto count = static_cast<std::size_t>(got);
            // A line feed typed ahead was an Enter; one typed now is Ctrl+J.
            const std::size_t cooked = std::min(count, state.typedAheadCooked);
            std::replace(chunk, chunk + cooked, '\n', '\r');
            state.typedAheadCooked -= cooked;
            bytes.append(chunk, count);
            return InputWait::data;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file, or a terminal that hung up (EIO): no more keys.
        return InputWait::endOfInput;
    }
}

void writeOutput(std::string_view bytes) {
    while (!bytes.empty() && !state.outputBroken) {
        const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && errno == EAGAIN) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&writable, 1, 1000) > 0) continue;
        }
        state.outputBroken = true;
    }
}

void pauseUnlessBreak(int milliseconds) {
    pollfd wake{state.wakePipe[0], POLLIN, 0};
    if (state.breakArrived != 0) return;
    (void)poll(&wake, state.wakePipe[0] >= 0 ? 1 : 0, milliseconds);
}

}  // namespace mvgen
