#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/failure.hpp"
#include "form/form_file.hpp"
#include "form/form_writer.hpp"

namespace mvgen {

// The form is never written in place. It goes into a new file beside the
// old one, is flushed to the medium, and is renamed over the form's name
// only once it is whole: a failure, a break or a signal on the way leaves
// the old form byte for byte as it was and removes the new file; two runs
// that finish together each put one whole form in place; a link named like
// the form is replaced by the new file instead of being followed.

namespace {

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
        [[maybe_unused]] const int groupKept =
            fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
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

// A failed step: the write's outcome, naming the failure and where.
FormWrite failure(FailureCode code, std::string location) {
    return {FormWrite::Outcome::failed, code, std::move(location)};
}

FormWrite fileError(FileOperation operation, int errorNumber, std::string location) {
    return failure(failureForError(operation, errorNumber), std::move(location));
}

FormWrite written() { return {}; }

bool failed(const FormWrite& step) { return step.outcome != FormWrite::Outcome::written; }

// Creates the new file; its descriptor in `descriptor`, its name in
// `temporary`.
FormWrite createTemporary(const FormFileCalls& calls, const std::string& name, int& descriptor,
                          std::string& temporary) {
    const std::string location = "create " + name;
    const Existing existing = existingForm(name);
    if (existing.refusal != 0) return fileError(FileOperation::create, existing.refusal, location);
    constexpr unsigned attempts = 100;
    int errorNumber = EEXIST;
    for (unsigned attempt = 0; attempt < attempts && errorNumber == EEXIST; ++attempt) {
        temporary = temporaryName(name, attempt);
        descriptor = calls.create(temporary.c_str(), creationMode(existing));
        if (descriptor >= 0) {
            takeOverOwnerAndMode(descriptor, existing);
            return written();
        }
        errorNumber = errno;
    }
    return fileError(FileOperation::create, errorNumber, location);
}

// Each line goes out with its CR LF in one call; a short write carries on
// with the rest, so the medium either takes the whole line or reports why not.
FormWrite writeLine(const FormFileCalls& calls, int descriptor, const std::string& line,
                    std::size_t number, const std::string& name) {
    const std::string bytes = line + "\r\n";
    const auto location = [&] { return "write line " + std::to_string(number) + " of " + name; };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t result = calls.write(descriptor, bytes.data() + done, bytes.size() - done);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return fileError(FileOperation::write, errno, location());
        // A medium that takes nothing more without naming an error is full.
        if (result == 0) return failure(FailureCode::diskFull, location());
        done += static_cast<std::size_t>(result);
    }
    return written();
}

// The form reaches the medium before it takes the form's name, so that a
// crash after the rename cannot leave an empty form in place.
FormWrite closeForm(const FormFileCalls& calls, int descriptor, const std::string& name) {
    const std::string location = "close " + name;
    // A file system that cannot flush (EINVAL) still took every byte.
    if (calls.fsync(descriptor) != 0 && errno != EINVAL)
        return fileError(FileOperation::close, errno, location);
    if (calls.close(descriptor) != 0) return fileError(FileOperation::close, errno, location);
    return written();
}

FormWrite putInPlace(const FormFileCalls& calls, const std::string& temporary,
                     const std::string& name) {
    if (calls.rename(temporary.c_str(), name.c_str()) != 0)
        return fileError(FileOperation::close, errno, "replace " + name);
    // The new name reaches the medium too; a directory that cannot be
    // flushed still holds the form.
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)::fsync(directory);
        (void)::close(directory);
    }
    return written();
}

FormWrite stopped() {
    FormWrite result;
    result.outcome = FormWrite::Outcome::stopped;
    return result;
}

// Every step but the rename, which is the last.
FormWrite writeTemporary(const std::string& name, const std::vector<std::string>& lines,
                         const FormFileCalls& calls, bool (*stopRequested)(),
                         std::string& temporary) {
    int descriptor = -1;
    FormWrite step = createTemporary(calls, name, descriptor, temporary);
    if (failed(step)) return step;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (stopRequested()) return stopped();
        step = writeLine(calls, descriptor, lines[index], index + 1, name);
        if (failed(step)) return step;
    }
    step = closeForm(calls, descriptor, name);
    if (failed(step)) return step;
    // A stop that came while the form was flushed still keeps the old one.
    if (stopRequested()) return stopped();
    return written();
}

}  // namespace

FormWrite writeFormFile(const std::string& name, const std::vector<std::string>& lines,
                        const FormFileCalls& calls, bool (*stopRequested)()) {
    std::string temporary;
    FormWrite result = writeTemporary(name, lines, calls, stopRequested, temporary);
    if (!failed(result)) result = putInPlace(calls, temporary, name);
    // Whatever did not reach its place goes: the old form stays.
    if (failed(result)) calls.discard();
    return result;
}

}  // namespace mvgen
