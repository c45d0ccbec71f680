#include "console/terminal/terminal.hpp"

#include "console/terminal/held_file.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace mvgen {

namespace {

// Everything the signal handlers touch: plain values set up before the
// handlers are installed.
struct TerminalState {
    termios saved{};
    termios raw{};
    volatile sig_atomic_t taken = 0;         // raw modes are in force
    volatile sig_atomic_t haveTerminal = 0;  // standard input is a terminal
    volatile sig_atomic_t haveSaved = 0;     // its modes were snapshot in the foreground
    volatile sig_atomic_t wanted = 0;  // raw modes belong on the terminal while in the foreground
    volatile sig_atomic_t breakArrived = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t woken = 0;    // wakeInputWait was called
    volatile sig_atomic_t nudging = 0;  // the nudge timer runs
    timer_t nudge{};
    bool haveNudge = false;
    int wakePipe[2] = {-1, -1};
    bool outputIsInputTerminal = false;
    std::size_t outputPieceBytes = 256;
    bool outputLost = false;
    int outputError = 0;  // errno of the write that failed, 0 for a hang-up
    // Bytes typed before the raw modes took effect, still queued: they went
    // through the caller's modes, whose ICRNL made each Enter a line feed.
    std::size_t typedAheadCooked = 0;
};

TerminalState state;

// How often a program in the background looks whether it is in the
// foreground now.
constexpr int foregroundCheckMs = 100;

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

void wakeWaiter() {
    const char byte = 'b';
    // A full pipe already holds a wake-up; losing this one is harmless.
    [[maybe_unused]] const ssize_t written = write(state.wakePipe[1], &byte, 1);
}

// A wait for a key blocks in read() alone, so that a key costs one read and
// one write. A signal that must end the wait (a break, a continue, a window
// change) can come just before the read begins, too late to interrupt it;
// its handler then starts a timer whose signal interrupts reads every few
// milliseconds until the wait has taken what the handler set.
// Async-signal-safe.
constexpr long nudgeIntervalNs = 5'000'000;

void startNudging() {
    if (!state.haveNudge || state.nudging != 0) return;
    const itimerspec every{{0, nudgeIntervalNs}, {0, nudgeIntervalNs}};
    if (timer_settime(state.nudge, 0, &every, nullptr) == 0) state.nudging = 1;
}

void stopNudging() {
    if (state.nudging == 0) return;
    const itimerspec off{};
    (void)timer_settime(state.nudge, 0, &off, nullptr);
    state.nudging = 0;
}

// The nudge's signal only interrupts.
void onNudge(int) {}

void createNudge() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    state.haveNudge = timer_create(CLOCK_MONOTONIC, &event, &state.nudge) == 0;
}

void onBreakSignal(int) {
    const int savedErrno = errno;
    state.breakArrived = 1;
    wakeWaiter();
    startNudging();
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
    startNudging();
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

// The line's speed in bits per second, 0 when it tells none (a
// pseudo-terminal tells what its creator set, often 38400).
long lineBitsPerSecond(speed_t speed) {
    static constexpr std::pair<speed_t, long> speeds[] = {
        {B300, 300},       {B600, 600},       {B1200, 1200},    {B2400, 2400},   {B4800, 4800},
        {B9600, 9600},     {B19200, 19200},   {B38400, 38400},  {B57600, 57600}, {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
    for (const auto& [code, bits] : speeds) {
        if (code == speed) return bits;
    }
    return 0;
}

// Output goes out in pieces; before each one, input typed meanwhile is
// looked for, so a break key is noticed within a quarter second of the
// line's time. A piece is never smaller than 256 bytes (about a second at
// 2400 bits/s), and on a fast line most screens go out in one write.
std::size_t outputPieceBytesForLine() {
    constexpr std::size_t smallest = 256;
    termios modes{};
    if (isatty(STDOUT_FILENO) != 1 || tcgetattr(STDOUT_FILENO, &modes) != 0) return smallest;
    // Ten bits on the line a byte; a quarter of what goes out in a second.
    const auto quarterSecond =
        static_cast<std::size_t>(lineBitsPerSecond(cfgetospeed(&modes)) / 40);
    return std::max(smallest, quarterSecond);
}

}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void takeOverTerminal() {
    openMissingStandardDescriptors();
    (void)std::atexit(restoreAtExit);
    (void)std::set_terminate(restoreAndTerminate);
    openWakePipe();
    state.outputIsInputTerminal = sameTerminal(STDIN_FILENO, STDOUT_FILENO);
    state.outputPieceBytes = outputPieceBytesForLine();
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
    install(SIGALRM, onNudge);
    createNudge();
    (void)signal(SIGPIPE, SIG_IGN);
    (void)signal(SIGXFSZ, SIG_IGN);
    // TCSANOW keeps what was typed ahead for the first prompt.
    (void)applyRawModes();
    int queued = 0;
    if (state.taken != 0 && (state.saved.c_iflag & ICRNL) != 0 &&
        ioctl(STDIN_FILENO, FIONREAD, &queued) == 0 && queued > 0) {
        state.typedAheadCooked = static_cast<std::size_t>(queued);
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

void discardTerminalInput() {
    if (state.haveTerminal != 0) (void)tcflush(STDIN_FILENO, TCIFLUSH);
    state.typedAheadCooked = 0;
}

void takeRestOfEnter(int timeoutMs) {
    if (state.taken == 0) return;
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0 || (watched.revents & POLLIN) == 0) return;
    // One byte only: whatever was typed after it is left for the caller.
    char rest = 0;
    (void)read(STDIN_FILENO, &rest, 1);
}

void discardTerminalOutput() {
    if (!state.outputIsInputTerminal) return;
    (void)tcflush(STDOUT_FILENO, TCOFLUSH);
    (void)tcflow(STDOUT_FILENO, TCOON);
}

void wakeInputWait() {
    state.woken = 1;
    wakeWaiter();
    startNudging();
}

bool breakPending() { return state.breakArrived != 0; }

void clearBreak() {
    state.breakArrived = 0;
    stopNudging();
    drainWakePipe();
}

namespace {

// What happened besides input: a take-over, a break, a SIGCONT, a wake-up.
// Taking the terminal over now (brought to the foreground by a shell's
// `fg` of a job that never stopped, which sends no SIGCONT) draws the
// screen again too.
bool takeEvent(InputWait& event) {
    if (applyRawModes()) state.continued = 1;
    if (state.breakArrived != 0) {
        event = InputWait::breakKey;
        return true;
    }
    if (state.continued != 0) {
        state.continued = 0;
        stopNudging();
        event = InputWait::continued;
        return true;
    }
    if (state.woken != 0) {
        state.woken = 0;
        stopNudging();
        event = InputWait::woken;
        return true;
    }
    return false;
}

enum class ReadResult { data, again, wouldBlock, ended };

ReadResult readInput(std::string& bytes) {
    char chunk[4096];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0) {
        const auto count = static_cast<std::size_t>(got);
        // A line feed typed ahead was an Enter; one typed now is Ctrl+J.
        const std::size_t cooked = std::min(count, state.typedAheadCooked);
        std::replace(chunk, chunk + cooked, '\n', '\r');
        state.typedAheadCooked -= cooked;
        bytes.append(chunk, count);
        return ReadResult::data;
    }
    if (got < 0 && errno == EINTR) return ReadResult::again;
    if (got < 0 && errno == EAGAIN) return ReadResult::wouldBlock;
    // End of file, or a terminal that hung up (EIO): no more keys.
    return ReadResult::ended;
}

// The wait without limit, as one blocking read. A break signal that came as
// the read began goes before what it read, as it does when a poll sees both.
// `again` when a signal interrupted it; `wouldBlock` when the input is
// non-blocking (a caller's setting on a shared descriptor).
ReadResult readWaiting(std::string& bytes) {
    const ReadResult result = readInput(bytes);
    if (result == ReadResult::data && state.breakArrived != 0) return ReadResult::again;
    return result;
}

// In the background a wait without limit looks now and then whether the
// program has been brought to the foreground.
int pollTimeout(int timeoutMs) {
    const bool awaitingForeground = state.wanted != 0 && state.taken == 0;
    return awaitingForeground && timeoutMs < 0 ? foregroundCheckMs : timeoutMs;
}

}  // namespace

namespace {

// One wait with poll, for a wait with a time limit, in the background, or
// on input that does not block; true with `result` once the wait is over.
bool pollForInput(int timeoutMs, std::string& bytes, InputWait& result) {
    const int wait = pollTimeout(timeoutMs);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
    const int ready = poll(watched, state.wakePipe[0] >= 0 ? 2 : 1, wait);
    if (ready < 0 && errno != EINTR) {
        result = InputWait::endOfInput;
        return true;
    }
    if (ready < 0 || state.breakArrived != 0 || state.continued != 0 || state.woken != 0)
        return false;
    if (ready == 0) {
        result = InputWait::timeout;
        return wait == timeoutMs;
    }
    if (watched[1].revents != 0) drainWakePipe();
    if (watched[0].revents == 0) return false;
    switch (readInput(bytes)) {
    case ReadResult::data: result = InputWait::data; return true;
    case ReadResult::again:
    case ReadResult::wouldBlock: return false;
    case ReadResult::ended: result = InputWait::endOfInput; return true;
    }
    return false;
}

}  // namespace

InputWait waitForInput(int timeoutMs, std::string& bytes) {
    bool blockingRead = timeoutMs < 0;
    for (;;) {
        InputWait result = InputWait::timeout;
        if (takeEvent(result)) return result;
        if (!blockingRead || pollTimeout(timeoutMs) >= 0) {
            if (pollForInput(timeoutMs, bytes, result)) return result;
            continue;
        }
        switch (readWaiting(bytes)) {
        case ReadResult::data: return InputWait::data;
        case ReadResult::again: break;
        case ReadResult::wouldBlock: blockingRead = false; break;
        case ReadResult::ended: return InputWait::endOfInput;
        }
    }
}

namespace {

// Output this short (the echo of a key, a short update) goes out without a
// look at the line first: one write, and the wait that follows reads a key
// typed meanwhile. A break signal interrupts the write all the same.
constexpr std::size_t directOutputBytes = 64;

void loseOutput(int errorNumber) {
    state.outputLost = true;
    state.outputError = errorNumber;
}

}  // namespace

namespace {

enum class LineState { writable, inputWaiting, again, lost };

// Waits until the line takes bytes, or (watching) input or a break comes.
// The program writes only when the line takes bytes, so that a key typed
// while the line holds output back is still read at once.
LineState waitForLine(bool watching) {
    pollfd watched[3] = {
        {STDOUT_FILENO, POLLOUT, 0}, {STDIN_FILENO, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
    const nfds_t count = watching ? (state.wakePipe[0] >= 0 ? 3 : 2) : 1;
    if (poll(watched, count, -1) < 0) {
        if (errno == EINTR) return LineState::again;
        loseOutput(errno);
        return LineState::lost;
    }
    if (count == 3 && watched[2].revents != 0) drainWakePipe();
    if (watching && watched[1].revents != 0) return LineState::inputWaiting;
    return watched[0].revents != 0 ? LineState::writable : LineState::again;
}

enum class PieceEnd { written, interrupted, heldBack, lost };

// Writes one piece.
PieceEnd writePiece(std::string_view& bytes) {
    const ssize_t put =
        write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), state.outputPieceBytes));
    if (put > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(put));
        return PieceEnd::written;
    }
    if (put < 0 && errno == EINTR) return PieceEnd::interrupted;
    if (put < 0 && errno == EAGAIN) return PieceEnd::heldBack;
    // A terminal that hung up (EIO) is no error to report: nobody reads.
    const bool hungUp = put < 0 && errno == EIO && state.outputIsInputTerminal;
    loseOutput(put < 0 && !hungUp ? errno : 0);
    return PieceEnd::lost;
}

}  // namespace

OutputEnd writeOutput(std::string_view& bytes, InputWatch watch) {
    const bool watching = watch == InputWatch::keys;
    // Unwatched output, and short watched output, is written at once; the
    // line is looked at before the pieces of longer watched output, and
    // whenever it holds output back.
    bool look = watching && bytes.size() > directOutputBytes;
    while (!bytes.empty()) {
        if (state.outputLost) return OutputEnd::lost;
        if (watching && state.breakArrived != 0) return OutputEnd::breakSignal;
        if (look) {
            switch (waitForLine(watching)) {
            case LineState::writable: break;
            case LineState::inputWaiting: return OutputEnd::inputWaiting;
            case LineState::again: continue;
            case LineState::lost: return OutputEnd::lost;
            }
        }
        switch (writePiece(bytes)) {
        case PieceEnd::written: look = watching; break;
        case PieceEnd::interrupted: break;
        case PieceEnd::heldBack: look = true; break;
        case PieceEnd::lost: return OutputEnd::lost;
        }
    }
    return OutputEnd::written;
}

bool reportLostOutput() {
    if (state.outputError == 0 || outputIsTerminal()) return false;
    // The one line a command-line tool gives; stderr may be gone too.
    const std::string line = std::string("mvgen: cannot write standard output: ") +
                             std::strerror(state.outputError) + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    return true;
}

void pauseUnlessBreak(int milliseconds) {
    pollfd wake{state.wakePipe[0], POLLIN, 0};
    if (state.breakArrived != 0) return;
    (void)poll(&wake, state.wakePipe[0] >= 0 ? 1 : 0, milliseconds);
}

}  // namespace mvgen
