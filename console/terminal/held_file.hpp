#pragma once

// The one file the program writes, while it is not yet in place: a new file
// under a temporary name. Every way out before it is kept (a break, a
// failure report, SIGTERM, SIGHUP, a fatal error) closes it and removes the
// name, so that the file it was to replace stays as it was.

#include <sys/types.h>

namespace mvgen {

using OpenCall = int (*)(const char* path, int flags, mode_t mode);

// Creates `name` exclusively through `open` (`mode` less the umask) and
// holds it. The signals that end the program wait meanwhile, so that no
// created file goes unheld. Returns the descriptor, or -1 with errno set.
int createHeldFile(const char* name, OpenCall open, mode_t mode);

// The held file's descriptor is closed (even when its close failed); its
// name stays held.
void heldDescriptorClosed();

// The held file now stands under its final name: nothing is left to remove.
void keepHeldFile();

// Closes the held file and removes its name. Async-signal-safe; does nothing
// when no file is held.
void discardHeldFile();

}  // namespace mvgen
