/*
 * Remembers one created file in static values that a signal handler can read, so that any way out
 * can close and unlink it. createHeldFile fills them, heldDescriptorClosed gives up the descriptor
 * alone, and keepHeldFile or discardHeldFile ends the hold.
 */
#include "console/terminal/held_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace mvgen {

namespace {

// Plain values, read by the signal handlers of SIGTERM and SIGHUP.
struct HeldFile {
    volatile sig_atomic_t descriptor = -1;
    volatile sig_atomic_t named = 0;
    char name[PATH_MAX] = {};
};

HeldFile held;

sigset_t endingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&signals, number);
    return signals;
}

}  // namespace

int createHeldFile(const char* name, OpenCall open, mode_t mode) {
    const std::size_t length = std::strlen(name);
    if (length >= sizeof held.name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // A handler running between the open and the assignments below would miss the new file; a
    // signal blocked here is delivered once the old mask is back.
    const sigset_t ending = endingSignals();
    sigset_t before;
    (void)sigprocmask(SIG_BLOCK, &ending, &before);
    const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int openError = errno;
    if (descriptor >= 0) {
        std::memcpy(held.name, name, length + 1);
        held.named = 1;
        held.descriptor = descriptor;
    }
    (void)sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = openError;
    return descriptor;
}

// Without this, discardHeldFile would close the number again, by then perhaps another file's.
void heldDescriptorClosed() { held.descriptor = -1; }

void keepHeldFile() {
    held.descriptor = -1;
    held.named = 0;
}

void discardHeldFile() {
    const int savedErrno = errno;
    if (held.descriptor >= 0) (void)close(held.descriptor);
    held.descriptor = -1;
    if (held.named != 0) (void)unlink(held.name);
    held.named = 0;
    errno = savedErrno;
}

}  // namespace mvgen
