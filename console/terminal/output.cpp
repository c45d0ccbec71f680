// Writing to standard output: in pieces sized by the line's speed, waiting
// for a line that holds output back, and looking for keys meanwhile.

#include "console/terminal/terminal.hpp"

#include "console/terminal/line_pace.hpp"
#include "console/terminal/terminal_state.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace mvgen {

namespace terminal_internal {

namespace {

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

// Output on a line that tells a slow speed goes out at that speed.
struct PacedLine {
    long bitsPerSecond = 0;  // 0: not paced
    // When the line will have sent what was written so far.
    std::chrono::steady_clock::time_point idleAt{};
};

PacedLine pace;

}  // namespace

// The line's speed decides the pieces and the pace (line_pace.hpp).
void setUpOutputForLine() {
    termios modes{};
    const bool toldSpeed = isatty(STDOUT_FILENO) == 1 && tcgetattr(STDOUT_FILENO, &modes) == 0;
    const LinePace chosen = linePace(toldSpeed ? lineBitsPerSecond(cfgetospeed(&modes)) : 0);
    pace.bitsPerSecond = chosen.bitsPerSecond;
    io.outputPieceBytes = chosen.pieceBytes;
}

}  // namespace terminal_internal

namespace {

using terminal_internal::drainWakePipe;
using terminal_internal::io;
using terminal_internal::pace;
using terminal_internal::state;

// Output this short (the echo of a key, a short update) goes out without a
// look at the line first: one write, and the wait that follows reads a key
// typed meanwhile. A break signal interrupts the write all the same.
constexpr std::size_t directOutputBytes = 64;

void loseOutput(int errorNumber) {
    io.outputLost = true;
    io.outputError = errorNumber;
}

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

// On a paced line, waits until the line has had the time to send what was
// written before, or (watching) input or a break comes.
LineState waitForLineTime(bool watching) {
    if (pace.bitsPerSecond == 0) return LineState::writable;
    using std::chrono::milliseconds;
    const auto now = std::chrono::steady_clock::now();
    if (pace.idleAt <= now) return LineState::writable;
    // Rounded up: a wait that ends early only comes round again.
    const auto wait = std::chrono::ceil<milliseconds>(pace.idleAt - now).count();
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {state.wakePipe[0], POLLIN, 0}};
    const nfds_t count = watching ? (state.wakePipe[0] >= 0 ? 2 : 1) : 0;
    const int ready = poll(watched, count, static_cast<int>(wait));
    if (ready < 0) {
        if (errno == EINTR) return LineState::again;
        loseOutput(errno);
        return LineState::lost;
    }
    if (ready == 0) return LineState::again;
    if (count == 2 && watched[1].revents != 0) drainWakePipe();
    return watched[0].revents != 0 ? LineState::inputWaiting : LineState::again;
}

// A paced line is busy for ten bits a byte written.
void countLineTime(std::size_t bytes) {
    if (pace.bitsPerSecond == 0) return;
    using std::chrono::nanoseconds;
    const auto now = std::chrono::steady_clock::now();
    const auto sending =
        nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / pace.bitsPerSecond);
    pace.idleAt = std::max(pace.idleAt, now) + sending;
}

enum class PieceEnd { written, interrupted, heldBack, lost };

// Writes one piece.
PieceEnd writePiece(std::string_view& bytes) {
    const ssize_t put =
        write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), io.outputPieceBytes));
    if (put > 0) {
        countLineTime(static_cast<std::size_t>(put));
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
        if (io.outputLost) return OutputEnd::lost;
        if (watching && state.breakArrived != 0) return OutputEnd::breakSignal;
        if (look) {
            LineState line = waitForLineTime(watching);
            if (line == LineState::writable) line = waitForLine(watching);
            switch (line) {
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

void discardTerminalOutput() {
    if (!state.outputIsInputTerminal) return;
    (void)tcflush(STDOUT_FILENO, TCOFLUSH);
    (void)tcflow(STDOUT_FILENO, TCOON);
}

bool reportLostOutput() {
    if (io.outputError == 0 || outputIsTerminal()) return false;
    // The one line a command-line tool gives; stderr may be gone too.
    const std::string line =
        std::string("mvgen: cannot write standard output: ") + std::strerror(io.outputError) + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    return true;
}

}  // namespace mvgen
