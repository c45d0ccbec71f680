/*
 * SIGWINCH only sets a flag and wakes the input wait; ordinary code polls the flag, clears it and
 * asks for the width.
 */
#include "console/terminal/window.hpp"

#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <unistd.h>

#include "console/terminal/terminal.hpp"

namespace mvgen {

namespace {

volatile sig_atomic_t windowChanged = 0;

void onWindowChange(int) {
    // The interrupted code may still have to read its own errno.
    const int savedErrno = errno;
    windowChanged = 1;
    wakeInputWait();
    errno = savedErrno;
}

}  // namespace

int terminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

void watchWindowSize() {
    struct sigaction action {};
    action.sa_handler = onWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    (void)sigaction(SIGWINCH, &action, nullptr);
}

bool windowChangePending() { return windowChanged != 0; }

// Clear before calling terminalColumns: a resize after the clearing sets the flag again and is not
// lost.
void takeWindowChange() { windowChanged = 0; }

}  // namespace mvgen
