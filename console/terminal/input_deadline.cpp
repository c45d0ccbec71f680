// The input deadline: the moment at which a wait for input that is still
// going ends (a door's idle limit, the caller's time). No timer keeps it:
// each wait polls for no longer than the time left to it (input_wait.cpp).

#include "console/terminal/terminal.hpp"
#include "console/terminal/terminal_state.hpp"

#include <cstdint>
#include <ctime>

namespace mvgen {

namespace {

constexpr std::int64_t nsPerMs = 1'000'000;
constexpr std::int64_t msPerSecond = 1000;

std::int64_t deadlineMoment = 0;  // setInputDeadline's; 0: none

}  // namespace

std::int64_t monotonicMs() {
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * msPerSecond + now.tv_nsec / nsPerMs;
}

void setInputDeadline(std::int64_t moment) { deadlineMoment = moment; }

namespace terminal_internal {

std::int64_t msUntilInputDeadline() {
    if (deadlineMoment == 0) return -1;
    const std::int64_t left = deadlineMoment - monotonicMs();
    return left > 0 ? left : 0;
}

}  // namespace terminal_internal

}  // namespace mvgen
