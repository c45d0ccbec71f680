// A door's limits of the call: the idle limit and the caller's time, as the
// deadline of each wait for input, and the notice that ends the call.

#include <cstdint>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/editor/screen.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {

using console_internal::console;

namespace {

bool idleLimited() { return console().limits.idleMs > 0; }

bool lengthLimited() { return console().limits.lengthMs >= 0; }

// The moment the next wait for input ends at the latest: the earlier of the
// two limits; 0 for none.
std::int64_t nextInputDeadline() {
    std::int64_t deadline = 0;
    if (idleLimited()) deadline = console().lastInputMs + console().limits.idleMs;
    if (lengthLimited()) {
        const std::int64_t end = console().startMs + console().limits.lengthMs;
        if (deadline == 0 || end < deadline) deadline = end;
    }
    return deadline;
}

}  // namespace

namespace console_internal {

void limitNextWait() {
    if (idleLimited() || lengthLimited()) setInputDeadline(nextInputDeadline());
}

void noteInputCame() {
    if (idleLimited()) console().lastInputMs = monotonicMs();
}

[[noreturn]] void endForTime() {
    const bool timeUp =
        lengthLimited() && monotonicMs() >= console().startMs + console().limits.lengthMs;
    discardTypedAhead();
    appendLineBreak(console().screen, console().output);
    appendWrapped(console().screen,
                  timeUp ? "Your time online is nearly up: this call ends now."
                         : "No key has come for too long: this call ends now.",
                  console().output);
    appendLineBreak(console().screen, console().output);
    leave(timeUp ? timeUpStatus : idleStatus);
}

}  // namespace console_internal

}  // namespace mvgen
