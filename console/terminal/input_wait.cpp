// Waiting for input: the keys from the terminal, or the events that end a
// wait (a break, a continue, a wake-up, the deadline), and the pipe that
// brings those.

#include "console/terminal/terminal.hpp"

#include "console/terminal/terminal_state.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace mvgen {

namespace terminal_internal {

void openWakePipe() {
    if (pipe(state.wakePipe) != 0) return;
    for (const int fd : state.wakePipe) {
        (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void wakeWaiter() {
    const char byte = 'b';
    // A full pipe already holds a wake-up; losing this one is harmless.
    [[maybe_unused]] const ssize_t written = write(state.wakePipe[1], &byte, 1);
}

void drainWakePipe() {
    char sink[64];
    while (read(state.wakePipe[0], sink, sizeof sink) > 0) {
    }
}

}  // namespace terminal_internal

namespace {

using terminal_internal::applyRawModes;
using terminal_internal::drainWakePipe;
using terminal_internal::inputDeadlinePassed;
using terminal_internal::state;
using terminal_internal::stopNudging;

// How often a program in the background looks whether it is in the
// foreground now.
constexpr int foregroundCheckMs = 100;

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
    if (inputDeadlinePassed()) {
        event = InputWait::deadline;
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

// The wait without limit, as one blocking read (read_nudge.cpp tells how a
// signal that comes just before it still ends it). A break signal that came
// as the read began goes before what it read, as it does when a poll sees
// both. `again` when a signal interrupted it; `wouldBlock` when the input is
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

void wakeInputWait() {
    state.woken = 1;
    terminal_internal::wakeWaiter();
    terminal_internal::startNudging();
}

bool breakPending() { return state.breakArrived != 0; }

void clearBreak() {
    state.breakArrived = 0;
    stopNudging();
    drainWakePipe();
}

void pauseUnlessBreak(int milliseconds) {
    pollfd wake{state.wakePipe[0], POLLIN, 0};
    if (state.breakArrived != 0) return;
    (void)poll(&wake, state.wakePipe[0] >= 0 ? 1 : 0, milliseconds);
}

}  // namespace mvgen
