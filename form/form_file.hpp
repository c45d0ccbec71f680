#pragma once

// The calls through which the form writer reaches the file system. The
// program passes its own (the new file held, so that every way out removes
// it: interview/form_step.cpp); a test passes calls that fail at a chosen
// moment.

#include <sys/types.h>

#include <cstddef>

namespace mvgen {

struct FormFileCalls {
    // Creates the new file exclusively, `mode` less the umask; -1 with errno
    // set when it cannot.
    int (*create)(const char* path, mode_t mode);
    ssize_t (*write)(int descriptor, const void* bytes, std::size_t count);
    int (*fsync)(int descriptor);
    // The descriptor is gone even when this fails.
    int (*close)(int descriptor);
    // Puts the new file in place under the form's name; once that is done
    // there is nothing left to discard.
    int (*rename)(const char* from, const char* to);
    // Closes and removes the new file unless it was put in place.
    void (*discard)();
};

}  // namespace mvgen
