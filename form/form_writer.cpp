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

// What stands under the form's name now: the error that refuses replacing
// it (0 for none), and for a regular file its mode and owner, which the new
// form takes over. A read-only form and a directory are refused as access
// errors; a device or FIFO is no form to replace.
struct Existing {
    int refusal = 0;
    bool regularFile = false;
    struct stat status {};
};

Existing existingForm(const std::string& name) {
    Existing existing;
    struct stat& status = existing.status;
    if (lstat(name.c_str(), &status) != 0) {
        existing.refusal = errno == ENOENT ? 0 : errno;
    } else if (S_ISDIR(status.st_mode)) {
        existing.refusal = EISDIR;
    } else if (S_ISREG(status.st_mode)) {
        existing.regularFile = true;
        existing.refusal = writableByUser(name, status) ? 0 : EACCES;
    } else if (!S_ISLNK(status.st_mode)) {
        existing.refusal = ENXIO;
    }
    return existing;
}

// The permission bits the new file is created with: a first form's 0644,
// or the replaced form's own bits, less the umask until they are set.
mode_t creationMode(const Existing& existing) {
    constexpr mode_t firstFormMode = 0644;
    return existing.regularFile ? existing.status.st_mode & 0777 : firstFormMode;
}

// A replaced form passes its owner, group and permission bits on (a sysop
// made it private, say, or root runs mvgen on a sysop's form). The owner
// and group are kept as far as the process may set them; then the bits are
// set, since changing the owner may clear some. Where any of this fails the
// new form keeps the bits it was created with, never more than the old
// form's.
void takeOverOwnerAndMode(int descriptor, const Existing& existing) {
    if (!existing.regularFile) return;
    const struct stat& old = existing.status;
    if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        (void)fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)fchmod(descriptor, old.st_mode & 0777);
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
    const Existing existing = existingForm(name);
    if (existing.refusal != 0) reportFileError(FileOperation::create, existing.refusal, location);
    constexpr unsigned attempts = 100;
    int errorNumber = EEXIST;
    for (unsigned attempt = 0; attempt < attempts && errorNumber == EEXIST; ++attempt) {
        temporary = temporaryName(name, attempt);
        const int descriptor =
            createHeldFile(temporary.c_str(), formFileCalls.open, creationMode(existing));
        if (descriptor >= 0) {
            takeOverOwnerAndMode(descriptor, existing);
            return descriptor;
        }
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
