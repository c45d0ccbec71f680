// Writing to standard output: in pieces sized by the line's speed, waiting
// for a line that holds output back, and looking for keys meanwhile.

#include "console/terminal/terminal.hpp"

#include "console/terminal/terminal_state.hpp"

#include <algorithm>
#include <cerrno>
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

}  // namespace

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

}  // namespace terminal_internal

namespace {

using terminal_internal::drainWakePipe;
using terminal_internal::state;

// Output this short (the echo of a key, a short update) goes out without a
// look at the line first: one write, and the wait that follows reads a key
// typed meanwhile. A break signal interrupts the write all the same.
constexpr std::size_t directOutputBytes = 64;

void loseOutput(int errorNumber) {
    state.outputLost = true;
    state.outputError = errorNumber;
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

void discardTerminalOutput() {
    if (!state.outputIsInputTerminal) return;
    (void)tcflush(STDOUT_FILENO, TCOFLUSH);
    (void)tcflow(STDOUT_FILENO, TCOON);
}

bool reportLostOutput() {
    if (state.outputError == 0 || outputIsTerminal()) return false;
    // The one line a command-line tool gives; stderr may be gone too.
    const std::string line = std::string("mvgen: cannot write standard output: ") +
                             std::strerror(state.outputError) + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    return true;
}

}  // namespace mvgen
