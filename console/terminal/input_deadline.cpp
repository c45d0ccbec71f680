// The input deadline: a timer whose signal ends a wait for input that is
// still going at a set moment (a door's idle limit, the caller's time).
//
// A wait for a key stays one blocking read. The timer is set for the
// deadline's moment and rings then, and every few milliseconds after, until
// a wait has seen that the moment passed: a ring that comes just before a
// read begins is followed by one that interrupts it, as with the nudge.
// Moving the deadline later (each key moves the idle limit's) sets nothing:
// when the timer rings for the earlier moment, the wait sets it anew. Its
// signal is SIGALRM, the nudge's, which only interrupts.

#include "console/terminal/terminal.hpp"
#include "console/terminal/terminal_state.hpp"

#include <cstdint>
#include <ctime>

namespace mvgen {

namespace {

constexpr long ringAgainNs = 20'000'000;
constexpr std::int64_t nsPerMs = 1'000'000;
constexpr std::int64_t msPerSecond = 1000;

struct InputDeadline {
    timer_t timer{};
    bool haveTimer = false;
    std::int64_t moment = 0;    // setInputDeadline's; 0: none
    std::int64_t timerFor = 0;  // the moment the timer is set for; 0: not set
};

InputDeadline deadline;

void setTimerFor(std::int64_t moment) {
    if (!deadline.haveTimer) return;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(moment / msPerSecond);
    when.it_value.tv_nsec = static_cast<long>(moment % msPerSecond * nsPerMs);
    when.it_interval.tv_nsec = ringAgainNs;
    if (timer_settime(deadline.timer, TIMER_ABSTIME, &when, nullptr) == 0)
        deadline.timerFor = moment;
}

void stopTimer() {
    if (deadline.timerFor == 0) return;
    const itimerspec off{};
    (void)timer_settime(deadline.timer, 0, &off, nullptr);
    deadline.timerFor = 0;
}

}  // namespace

std::int64_t monotonicMs() {
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * msPerSecond + now.tv_nsec / nsPerMs;
}

void setInputDeadline(std::int64_t moment) { deadline.moment = moment; }

namespace terminal_internal {

void setUpInputDeadline() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    deadline.haveTimer = timer_create(CLOCK_MONOTONIC, &event, &deadline.timer) == 0;
}

bool inputDeadlinePassed() {
    if (deadline.moment == 0) {
        stopTimer();
        return false;
    }
    const std::int64_t now = monotonicMs();
    if (now >= deadline.moment) {
        stopTimer();
        return true;
    }
    // Not set yet, set for a later moment, or ringing for an earlier one.
    if (deadline.timerFor == 0 || deadline.timerFor > deadline.moment || now >= deadline.timerFor)
        setTimerFor(deadline.moment);
    return false;
}

}  // namespace terminal_internal

}  // namespace mvgen
