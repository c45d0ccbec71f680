/*
 * Fetches a form's raw bytes from a named file or from standard input and reports failures as
 * values. Both entry points go through load, which checks what kind of file the descriptor stands
 * for before readAll collects the bytes. A failed system call leaves its errno in the result, and
 * describeLoadFault later turns that into text.
 */
#include "form/load_form.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "form/form_reader.hpp"

namespace mvgen {

namespace {

LoadedForm failed(LoadFault fault, int errorNumber = 0) { return {fault, errorNumber, {}}; }

// Reads the whole file, or one byte more than any form has.
LoadFault readAll(int descriptor, std::string& bytes, int& errorNumber) {
    char buffer[4096];
    // Exactly 16384 bytes still pass: after four full reads the loop runs once more, and finding
    // the end there gives none, while one further byte gives tooLarge. The string never grows
    // beyond 16384 + 4096 bytes.
    while (bytes.size() <= maxFormBytes) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // A signal cut the read short before it delivered anything, so it is simply repeated.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            errorNumber = errno;
            return LoadFault::cannotRead;
        }
        if (count == 0) return LoadFault::none;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return LoadFault::tooLarge;
}

// What may be read: a named form only from a regular file, standard input
// from whatever it is but a directory.
enum class Source { regularOnly, anyStream };

LoadedForm load(int descriptor, Source source) {
    struct stat status {};
    // The open descriptor is asked, not the path, so the file checked is the file read even if the
    // name changes hands meanwhile.
    if (::fstat(descriptor, &status) != 0) return failed(LoadFault::cannotRead, errno);
    // Opening a directory for reading succeeds, so it has to be caught here, and before the next
    // test to get its own fault.
    if (S_ISDIR(status.st_mode)) return failed(LoadFault::directory);
    if (source == Source::regularOnly && !S_ISREG(status.st_mode)) {
        return failed(LoadFault::notRegularFile);
    }
    LoadedForm loaded;
    loaded.fault = readAll(descriptor, loaded.bytes, loaded.errorNumber);
    // A partly read form is not handed on. Empty bytes alone do not mean failure, though: an empty
    // file gives none as well.
    if (loaded.fault != LoadFault::none) loaded.bytes.clear();
    return loaded;
}

}  // namespace

LoadedForm loadFormFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return failed(LoadFault::cannotOpen, errno);
    // The error number is already stored in the result, so the close that follows cannot overwrite
    // it.
    LoadedForm loaded = load(descriptor, Source::regularOnly);
    (void)::close(descriptor);
    return loaded;
}

// Standard input was not opened here and is therefore left open.
LoadedForm loadFormFromStandardInput() { return load(STDIN_FILENO, Source::anyStream); }

std::string describeLoadFault(const LoadedForm& loaded) {
    // There is no default label, so a compiler that checks enum switches can point out a new fault
    // that has no text.
    switch (loaded.fault) {
    case LoadFault::none: return {};
    case LoadFault::cannotOpen:
        return std::string("cannot open: ") + std::strerror(loaded.errorNumber);
    case LoadFault::directory: return "a directory, not a form";
    case LoadFault::notRegularFile: return "not a regular file, not a form";
    case LoadFault::cannotRead:
        return std::string("cannot read: ") + std::strerror(loaded.errorNumber);
    case LoadFault::tooLarge:
        return "not a form: larger than any form (more than " + std::to_string(maxFormBytes) +
               " bytes)";
    }
    return {};
}

}  // namespace mvgen
