#pragma once

// Loading a form file for the reader: the file's bytes, or why they cannot
// be had. Nothing is written, and nothing waits: a FIFO or a device named
// like a form is refused, not read.

#include <string>

namespace mvgen {

enum class LoadFault {
    none,
    cannotOpen,      // the open failed; errorNumber says why
    directory,       // a directory, not a file
    notRegularFile,  // a FIFO, a device or a socket
    cannotRead,      // a read failed; errorNumber says why
    tooLarge,        // more bytes than any form holds
};

struct LoadedForm {
    LoadFault fault = LoadFault::none;
    int errorNumber = 0;
    std::string bytes;
};

LoadedForm loadFormFile(const std::string& path);

// The form on standard input, read to its end: a pipe or a terminal is read
// too, as the user chose it.
LoadedForm loadFormFromStandardInput();

// What went wrong, for a message behind the file's name; empty for none.
std::string describeLoadFault(const LoadedForm& loaded);

}  // namespace mvgen
