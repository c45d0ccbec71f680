// The nudge: a timer whose signal interrupts a blocking read.
//
// A wait for a key blocks in read() alone, so that a key costs one read and
// one write. A poll of the input and the wake-up pipe before each read would
// close the gap below without a timer, but costs every key a third call and
// shows in the key-to-echo latency (bench/run, figures 3 and 5). The gap: a
// signal that must end the wait (a break, a continue, a window change) can
// come just before the read begins, too late to interrupt it. Its handler
// then starts this timer, whose signal interrupts reads every few
// milliseconds until the wait has taken what the handler set. Only the
// input deadline's timer (input_deadline.cpp) uses SIGALRM besides.

#include "console/terminal/terminal_state.hpp"

#include <csignal>
#include <ctime>

namespace mvgen::terminal_internal {

namespace {

constexpr long nudgeIntervalNs = 5'000'000;

// The nudge's signal only interrupts.
void onNudge(int) {}

}  // namespace

void setUpReadNudge() {
    struct sigaction action {};
    action.sa_handler = onNudge;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the read it interrupts must return.
    (void)sigaction(SIGALRM, &action, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    state.haveNudge = timer_create(CLOCK_MONOTONIC, &event, &state.nudge) == 0;
}

// Async-signal-safe.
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

}  // namespace mvgen::terminal_internal
