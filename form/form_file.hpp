#pragma once

// The system calls through which the form writer reaches the file system.
// They stand in one replaceable table so that a test can make any of them
// fail at a chosen moment.

#include <sys/types.h>

#include <cstddef>

namespace mvgen {

struct FormFileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int descriptor, const void* bytes, std::size_t count);
    int (*fsync)(int descriptor);
    int (*close)(int descriptor);
    int (*rename)(const char* from, const char* to);
};

// The POSIX calls themselves.
FormFileCalls posixFormFileCalls();

// The calls the form writer uses; posixFormFileCalls() unless replaced.
extern FormFileCalls formFileCalls;

}  // namespace mvgen
