// Waiting for input: the keys from the terminal, or the events that end a
// wait (a break, a continue, a wake-up, the deadline), and the pipe that
// brings those. A wait is one poll of the input and that pipe, for no longer
// than the earlier of the key timeout and the deadline.

#include "console/terminal/terminal.hpp"

#include "console/terminal/terminal_state.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
using terminal_internal::io;
using terminal_internal::msUntilInputDeadline;
using terminal_internal::state;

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
        event = InputWait::continued;
        return true;
    }
    if (state.woken != 0) {
        state.woken = 0;
        event = InputWait::woken;
        return true;
    }
    if (msUntilInputDeadline() == 0) {
        event = InputWait::deadline;
        return true;
    }
    return false;
}

enum class ReadResult { data, again, ended };

ReadResult readInput(std::string& bytes) {
    char chunk[4096];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got > 0) {
        const auto count = static_cast<std::size_t>(got);
        // A line feed typed ahead was an Enter; one typed now is Ctrl+J.
        const std::size_t cooked = std::min(count, io.typedAheadCooked);
        std::replace(chunk, chunk + cooked, '\n', '\r');
        io.typedAheadCooked -= cooked;
        bytes.append(chunk, count);
        return ReadResult::data;
    }
    // Interrupted, or nothing there after all (input that does not block, a
    // caller's setting on a shared descriptor).
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return ReadResult::again;
    // End of file, or a terminal that hung up (EIO): no more keys.
    return ReadResult::ended;
}

// How long one poll may wait: the key timeout, or less when the deadline
// comes first, or while the program waits in the background to be brought
// to the foreground. `keyTimeout`: the poll ends at the key timeout.
struct PollLimit {
    int ms = -1;
    bool keyTimeout = false;
};

PollLimit pollLimit(int timeoutMs) {
    PollLimit limit{timeoutMs, timeoutMs >= 0};
    const auto earlier = [&limit](std::int64_t ms) {
        if (ms < 0 || (limit.ms >= 0 && limit.ms <= ms)) return;
        limit = {static_cast<int>(ms), false};
    };
    earlier(msUntilInputDeadline());
    const bool awaitingForeground = state.wanted != 0 && state.taken == 0;
    if (awaitingForeground && timeoutMs < 0) earlier(foregroundCheckMs);
    return limit;
}

// One poll of the input and the wake-up pipe, whose byte a signal handler
// writes so that a signal that comes just before the poll still ends it;
// true with `result` once the wait is over.
bool pollForInput(int timeoutMs, std::string& bytes, InputWait& result) {
    const PollLimit limit = pollLimit(timeoutMs);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
    const int ready = poll(watched, state.wakePipe[0] >= 0 ? 2 : 1, limit.ms);
    if (ready < 0 && errno != EINTR) {
        result = InputWait::endOfInput;
        return true;
    }
    if (ready < 0 || state.breakArrived != 0 || state.continued != 0 || state.woken != 0)
        return false;
    if (ready == 0) {
        result = InputWait::timeout;
        return limit.keyTimeout;
    }
    if (watched[1].revents != 0) drainWakePipe();
    if (watched[0].revents == 0) return false;
    switch (readInput(bytes)) {
    case ReadResult::data:
        // A break signal that came during the read goes before what it read.
        if (state.breakArrived != 0) return false;
        result = InputWait::data;
        return true;
    case ReadResult::again: return false;
    case ReadResult::ended: result = InputWait::endOfInput; return true;
    }
    return false;
}

}  // namespace

InputWait waitForInput(int timeoutMs, std::string& bytes) {
    for (;;) {
        InputWait result = InputWait::timeout;
        if (takeEvent(result)) return result;
        if (pollForInput(timeoutMs, bytes, result)) return result;
    }
}

void discardTerminalInput() {
    if (state.haveTerminal != 0) (void)tcflush(STDIN_FILENO, TCIFLUSH);
    io.typedAheadCooked = 0;
}

void takeRestOfEnter(int timeoutMs) {
    if (state.taken == 0) return;
    pollfd watched{STDIN_FILENO, POLLIN, 0};
    if (poll(&watched, 1, timeoutMs) <= 0 || (watched.revents & POLLIN) == 0) return;
    // One byte only: whatever was typed after it is left for the caller.
    // (A byte that fails to come is no matter: the next wait sees why.)
    char rest = 0;
    [[maybe_unused]] const ssize_t taken = read(STDIN_FILENO, &rest, 1);
}

void wakeInputWait() {
    state.woken = 1;
    terminal_internal::wakeWaiter();
}

bool breakPending() { return state.breakArrived != 0; }

void clearBreak() {
    state.breakArrived = 0;
    drainWakePipe();
}

void pauseUnlessBreak(int milliseconds) {
    pollfd wake{state.wakePipe[0], POLLIN, 0};
    if (state.breakArrived != 0) return;
    (void)poll(&wake, state.wakePipe[0] >= 0 ? 1 : 0, milliseconds);
}

}  // namespace mvgen
