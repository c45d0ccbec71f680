// The form step: the announcement, then the writer, given the program's own
// file calls. The new file is held while it is written, so that every way
// out before it is in place (a break, a failure report, SIGTERM, SIGHUP, a
// fatal error) removes it.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/console.hpp"
#include "console/terminal/held_file.hpp"
#include "form/form_file.hpp"
#include "form/form_lines.hpp"
#include "form/form_writer.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

int posixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int createHeld(const char* path, mode_t mode) { return createHeldFile(path, posixOpen, mode); }

int closeHeld(int descriptor) {
    const int result = ::close(descriptor);
    const int errorNumber = errno;
    heldDescriptorClosed();
    errno = errorNumber;
    return result;
}

int renameHeld(const char* from, const char* to) {
    const int result = ::rename(from, to);
    if (result == 0) keepHeldFile();
    return result;
}

}  // namespace

FormFileCalls heldFormFileCalls() {
    return {createHeld, ::write, ::fsync, closeHeld, renameHeld, discardHeldFile};
}

FormWrite writeApplicationForm(const ApplicationRecord& record) {
    const std::string& name = record.formFileName;
    printText(name);
    printLine(" will now be created in the current directory.");
    return writeFormFile(name, formLines(record, answerTextRules()), heldFormFileCalls(),
                         breakArrived);
}

}  // namespace mvgen
