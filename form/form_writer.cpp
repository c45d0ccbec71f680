#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "form/form_file.hpp"
#include "form/form_lines.hpp"
#include "form/form_writer.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// The form is never written in place. It goes into a new file beside the
// old one, is flushed to the medium, and is renamed over the form's name
// only once it is whole: a failure, a break or a signal on the way leaves
// the old form byte for byte as it was and removes the new file; two runs
// that finish together each put one whole form in place; a link named like
// the form is replaced by the new file instead of being followed.

namespace {

int posixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

[[noreturn]] void reportFileError(FileOperation operation, int errorNumber,
                                  const std::string& location) {
    reportFailure(failureForError(operation, errorNumber), location);
}

// Whether the user may write the existing regular file. Root may write any
// file, but a form made read-only is kept for root too: root writes only a
// file that has a write permission bit at all.
bool writableByUser(const std::string& name, const struct stat& status) {
    if (geteuid() == 0) return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// The error that refuses replacing what stands under the form's name, or 0.
// A read-only form and a directory are refused as access errors; a device
// or FIFO is no form to replace.
int refusalOfExisting(const std::string& name) {
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(status.st_mode)) return 0;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    if (!S_ISREG(status.st_mode)) return ENXIO;
    return writableByUser(name, status) ? 0 : EACCES;
}

// A name of its own beside the form: hidden, and unlikely to be taken.
// Another run's file of that name is never touched (the creation is
// exclusive); a taken name is tried again with the next one.
std::string temporaryName(const std::string& name, unsigned attempt) {
    timespec now{};
    (void)clock_gettime(CLOCK_REALTIME, &now);
    char suffix[64];
    (void)std::snprintf(suffix, sizeof suffix, ".%x.%lx%x", static_cast<unsigned>(getpid()),
                        static_cast<unsigned long>(now.tv_nsec), attempt);
    return "." + name + suffix;
}

// Creates the new file and returns its descriptor and name.
int createTemporary(const std::string& name, std::string& temporary) {
    const std::string location = "create " + name;
    if (const int refusal = refusalOfExisting(name); refusal != 0)
        reportFileError(FileOperation::create, refusal, location);
    constexpr unsigned attempts = 100;
    int errorNumber = EEXIST;
    for (unsigned attempt = 0; attempt < attempts && errorNumber == EEXIST; ++attempt) {
        temporary = temporaryName(name, attempt);
        const int descriptor = createHeldFile(temporary.c_str(), formFileCalls.open);
        if (descriptor >= 0) return descriptor;
        errorNumber = errno;
    }
    reportFileError(FileOperation::create, errorNumber, location);
}

// Each line goes out with its CR LF in one call; a short write carries on
// with the rest, so the medium either takes the whole line or reports why not.
void writeLine(int descriptor, const std::string& line, std::size_t number,
               const std::string& name) {
    const std::string bytes = line + "\r\n";
    const std::string location = "write line " + std::to_string(number) + " of " + name;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            formFileCalls.write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) reportFileError(FileOperation::write, errno, location);
        // A medium that takes nothing more without naming an error is full.
        if (result == 0) reportFailure(FailureCode::diskFull, location);
        written += static_cast<std::size_t>(result);
    }
}

// The form reaches the medium before it takes the form's name, so that a
// crash after the rename cannot leave an empty form in place.
void closeForm(int descriptor, const std::string& name) {
    const std::string location = "close " + name;
    int result = formFileCalls.fsync(descriptor);
    // A file system that cannot flush (EINVAL) still took every byte.
    if (result != 0 && errno != EINVAL) reportFileError(FileOperation::close, errno, location);
    result = formFileCalls.close(descriptor);
    const int errorNumber = errno;
    // The descriptor is gone even when close reports an error.
    heldDescriptorClosed();
    if (result != 0) reportFileError(FileOperation::close, errorNumber, location);
}

void putInPlace(const std::string& temporary, const std::string& name) {
    if (formFileCalls.rename(temporary.c_str(), name.c_str()) != 0)
        reportFileError(FileOperation::close, errno, "replace " + name);
    keepHeldFile();
    // The new name reaches the medium too; a directory that cannot be
    // flushed still holds the form.
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;
    (void)::fsync(directory);
    (void)::close(directory);
}

}  // namespace

FormFileCalls posixFormFileCalls() { return {posixOpen, ::write, ::fsync, ::close, ::rename}; }

FormFileCalls formFileCalls = posixFormFileCalls();

void writeApplicationForm(const ApplicationRecord& record) {
    const std::string& name = record.formFileName;
    printText(name);
    printLine(" will now be created in the current directory.");

    const std::vector<std::string> lines = formLines(record, answerTextRules());
    std::string temporary;
    const int descriptor = createTemporary(name, temporary);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // A break between lines removes the unfinished form.
        honourPendingBreak();
        writeLine(descriptor, lines[index], index + 1, name);
    }
    closeForm(descriptor, name);
    // A break that came while the form was flushed still keeps the old one.
    honourPendingBreak();
    putInPlace(temporary, name);
}

}  // namespace mvgen
