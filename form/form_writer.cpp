#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "form/form.hpp"
#include "form/form_file.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

int posixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

[[noreturn]] void reportFileError(FileOperation operation, int errorNumber,
                                  const std::string& location) {
    reportFailure(failureForError(operation, errorNumber), location);
}

// Symbolic links are followed, as for any other file the user names. The
// open does not wait: a FIFO of that name without a reader would otherwise
// hang the program, and is reported instead ("Device unavailable").
int createForm(const std::string& name) {
    const int descriptor = formFileCalls.open(
        name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        const int errorNumber = errno;
        reportFileError(FileOperation::create, errorNumber, "create " + name);
    }
    registerOpenFile(descriptor);
    // Writes wait again as usual. Where the flag cannot be cleared, it only
    // matters for special files, whose refused writes are then reported.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) (void)fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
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

void closeForm(int descriptor, const std::string& name) {
    const int result = formFileCalls.close(descriptor);
    const int errorNumber = errno;
    // The descriptor is gone even when close reports an error.
    releaseOpenFile(descriptor);
    if (result != 0) reportFileError(FileOperation::close, errorNumber, "close " + name);
}

}  // namespace

FormFileCalls posixFormFileCalls() { return {posixOpen, ::write, ::close}; }

FormFileCalls formFileCalls = posixFormFileCalls();

void writeApplicationForm(const ApplicationRecord& record) {
    const std::string& name = record.formFileName;
    printText(name);
    printLine(" will now be created in the current directory.");

    const std::vector<std::string> lines = formLines(record);
    const int descriptor = createForm(name);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // A break between lines leaves only complete lines in the file.
        honourPendingBreak();
        writeLine(descriptor, lines[index], index + 1, name);
    }
    closeForm(descriptor, name);
}

}  // namespace mvgen
