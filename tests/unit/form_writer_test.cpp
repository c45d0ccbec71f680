#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "form/form_file.hpp"
#include "form/form_lines.hpp"
#include "form/form_writer.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"
#include "tests/unit/typical_record.hpp"

namespace mvgen {
namespace {

namespace fs = std::filesystem;

ApplicationRecord applicant() { return fixtures::typicalApplicantRecord(); }
ApplicationRecord member() { return fixtures::typicalMemberRecord(); }

std::string lineBytes(const std::string& line) { return line + "\r\n"; }

// The bytes of the first `count` lines of the record's form.
std::string formBytes(const ApplicationRecord& record, std::size_t count) {
    const std::vector<std::string> lines = formLines(record, TextRules::utf8Columns);
    std::string bytes;
    for (std::size_t index = 0; index < count && index < lines.size(); ++index) {
        bytes += lineBytes(lines[index]);
    }
    return bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the fake calls do: each counts its calls and fails the chosen one.
struct Fault {
    int failingOpen = 0;
    int failingWrite = 0;
    int failingFsync = 0;
    int failingClose = 0;
    int failingRename = 0;
    int error = 0;
    // A failing write that first takes this many bytes, then fails the next call.
    std::size_t partialBytes = 0;
    // The failing write returns 0 instead of an error.
    bool writesNothing = false;
    // This write succeeds but the signal arrives meanwhile.
    int signalDuringWrite = 0;
    int signalNumber = SIGTERM;
    // A stop is asked for before this line (one past the last: before the
    // new file takes the form's name).
    std::size_t stopBeforeLine = 0;
};

Fault fault;
int opens = 0;
int writes = 0;
int fsyncs = 0;
int closes = 0;
int renames = 0;
bool partialDone = false;
std::size_t stopChecks = 0;
// The form file calls in the order made, a run of writes as one.
std::vector<std::string> callOrder;

void logCall(const char* name) {
    if (callOrder.empty() || callOrder.back() != name) callOrder.emplace_back(name);
}

// Sets errno and fails when the call is the chosen one.
bool failsNow(int& calls, int failing) {
    if (++calls != failing) return false;
    errno = fault.error;
    return true;
}

// The program's own calls (the new file held), each failing when chosen.
FormFileCalls held() { return heldFormFileCalls(); }

int fakeCreate(const char* path, mode_t mode) {
    logCall("open");
    if (failsNow(opens, fault.failingOpen)) return -1;
    return held().create(path, mode);
}

ssize_t fakeWrite(int descriptor, const void* bytes, std::size_t count) {
    logCall("write");
    if (writes + 1 == fault.signalDuringWrite && std::raise(fault.signalNumber) != 0)
        std::_Exit(92);
    if (++writes == fault.failingWrite) {
        if (fault.writesNothing) return 0;
        if (fault.partialBytes > 0 && !partialDone) {
            partialDone = true;
            --writes;  // the rest of this line is the call that fails
            return held().write(descriptor, bytes, fault.partialBytes);
        }
        errno = fault.error;
        return -1;
    }
    return held().write(descriptor, bytes, count);
}

int fakeFsync(int descriptor) {
    logCall("fsync");
    if (failsNow(fsyncs, fault.failingFsync)) return -1;
    return held().fsync(descriptor);
}

int fakeClose(int descriptor) {
    logCall("close");
    const int result = held().close(descriptor);
    if (failsNow(closes, fault.failingClose)) return -1;
    return result;
}

int fakeRename(const char* from, const char* to) {
    logCall("rename");
    if (failsNow(renames, fault.failingRename)) return -1;
    return held().rename(from, to);
}

void fakeDiscard() {
    logCall("discard");
    held().discard();
}

// Stops before the chosen line: counted by the writes of whole lines.
bool stopAsked() {
    if (fault.stopBeforeLine == 0) return false;
    return ++stopChecks == fault.stopBeforeLine;
}

constexpr FormFileCalls fakeCalls{fakeCreate, fakeWrite,  fakeFsync,
                                  fakeClose,  fakeRename, fakeDiscard};

constexpr const char* oldForm = "old form\r\n";

// The death test re-runs the test in a child process, which must find the
// parent's scratch directory: the parent hands it down in the environment.
constexpr const char* scratchVariable = "MVGEN_FORM_WRITER_SCRATCH";

class FormWriter : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv(scratchVariable)) {
            scratch_ = inherited;
        } else {
            std::string pattern = (fs::temp_directory_path() / "mvgen-form-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            scratch_ = pattern;
            setenv(scratchVariable, pattern.c_str(), 1);
        }
        ASSERT_EQ(getcwd(before_, sizeof before_), before_);
        ASSERT_EQ(chdir(scratch_.c_str()), 0);
        // The new form's mode is 0644 less this.
        umask_ = umask(027);
    }

    void TearDown() override {
        umask(umask_);
        EXPECT_EQ(chdir(before_), 0);
        unsetenv(scratchVariable);
        fs::remove_all(scratch_);
    }

    // Writes the record's form into the scratch directory through the
    // faulty calls.
    static FormWrite write(const ApplicationRecord& record, const Fault& injected) {
        fault = injected;
        opens = writes = fsyncs = closes = renames = 0;
        stopChecks = 0;
        partialDone = false;
        callOrder.clear();
        return writeFormFile(record.formFileName, formLines(record, TextRules::utf8Columns),
                             fakeCalls, stopAsked);
    }

    // Runs in the child: the console's signal handlers, which remove the
    // new file, are in force.
    static void writeUnderSignalHandlers(const ApplicationRecord& record, const Fault& injected) {
        const int input = ::open("/dev/null", O_RDONLY);
        const int output = ::open("/dev/null", O_WRONLY);
        if (input < 0 || output < 0 || dup2(input, 0) < 0 || dup2(output, 1) < 0) std::_Exit(91);
        startConsole(TextRules::utf8Columns);
        (void)write(record, injected);
        std::_Exit(93);
    }

    static std::string callsMade() {
        std::string calls;
        for (const std::string& call : callOrder) calls += call + "\n";
        return calls;
    }
    std::string form(const ApplicationRecord& record) const {
        return readFile(scratch_ / record.formFileName);
    }
    // Every name in the scratch directory but the output.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch_)) {
            const fs::path name = entry.path().filename();
            found.push_back(name);
        }
        return found;
    }
    // Starts a case with nothing but the old form, if any.
    void startWith(const ApplicationRecord& record, const char* old) const {
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch_))
            fs::remove_all(entry.path());
        if (old == nullptr) return;
        std::ofstream(scratch_ / record.formFileName, std::ios::binary) << old;
    }
    // The old form stands as it was, and nothing else was left behind.
    void expectOnlyTheOldForm(const ApplicationRecord& record, const char* old) const {
        if (old == nullptr) {
            EXPECT_EQ(names(), std::vector<std::string>{});
            return;
        }
        EXPECT_EQ(names(), std::vector<std::string>{record.formFileName});
        EXPECT_EQ(form(record), old);
    }

    fs::path scratch_;
    char before_[4096] = {};
    mode_t umask_ = 0;
};

struct FailureCase {
    std::string name;
    Fault fault;
    FailureCode code;
    std::string location;  // "#" stands for the form's name
};

std::string withName(std::string location, const std::string& name) {
    const std::size_t mark = location.find('#');
    if (mark != std::string::npos) location.replace(mark, 1, name);
    return location;
}

std::vector<FailureCase> failureCases(const ApplicationRecord& record) {
    std::vector<FailureCase> cases{
        {"no free handle",
         {.failingOpen = 1, .error = EMFILE},
         FailureCode::tooManyFiles,
         "create #"},
        {"part of line 8, then no room",
         {.failingWrite = 8, .error = ENOSPC, .partialBytes = 4},
         FailureCode::diskFull,
         "write line 8 of #"},
        {"part of line 8, then a file-size limit",
         {.failingWrite = 8, .error = EFBIG, .partialBytes = 4},
         FailureCode::diskFull,
         "write line 8 of #"},
        {"line 8 taken by nothing, with no error",
         {.failingWrite = 8, .writesNothing = true},
         FailureCode::diskFull,
         "write line 8 of #"},
        {"flush to the medium",
         {.failingFsync = 1, .error = EIO},
         FailureCode::deviceIoError,
         "close #"},
        {"close", {.failingClose = 1, .error = ENOSPC}, FailureCode::diskFull, "close #"},
        {"rename refused",
         {.failingRename = 1, .error = EACCES},
         FailureCode::pathFileAccessError,
         "replace #"},
    };
    for (std::size_t line = 1; line <= formLines(record, TextRules::utf8Columns).size(); ++line) {
        cases.push_back({"write of line " + std::to_string(line),
                         {.failingWrite = static_cast<int>(line), .error = EIO},
                         FailureCode::deviceIoError,
                         "write line " + std::to_string(line) + " of #"});
    }
    return cases;
}

void expectFailure(const FormWrite& result, FailureCode code, const std::string& location) {
    EXPECT_EQ(result.outcome, FormWrite::Outcome::failed);
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.location, location);
}

TEST_F(FormWriter, FailureAtAnyStepIsNamedAndKeepsTheOldForm) {
    for (const ApplicationRecord& record : {applicant(), member()}) {
        for (const FailureCase& c : failureCases(record)) {
            for (const char* old : {oldForm, static_cast<const char*>(nullptr)}) {
                SCOPED_TRACE(record.formFileName + ", " + c.name +
                             (old != nullptr ? ", old form" : ", no old form"));
                startWith(record, old);
                expectFailure(write(record, c.fault), c.code,
                              withName(c.location, record.formFileName));
                expectOnlyTheOldForm(record, old);
            }
        }
    }
}

// A stop between two lines, or after the flush before the rename, keeps the
// old form; no line is written after it.
TEST_F(FormWriter, AStopBetweenStepsKeepsTheOldForm) {
    const ApplicationRecord record = member();
    const std::size_t count = formLines(record, TextRules::utf8Columns).size();
    for (const std::size_t line : {std::size_t{1}, std::size_t{20}, count + 1}) {
        SCOPED_TRACE("before line " + std::to_string(line));
        startWith(record, oldForm);
        EXPECT_EQ(write(record, {.stopBeforeLine = line}).outcome, FormWrite::Outcome::stopped);
        EXPECT_EQ(static_cast<std::size_t>(writes), line - 1);
        expectOnlyTheOldForm(record, oldForm);
    }
}

TEST_F(FormWriter, EndSignalWhileALineIsWrittenKeepsTheOldForm) {
    const ApplicationRecord record = member();
    for (int line : {1, 20, 37}) {
        for (const int number : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE("line " + std::to_string(line) + ", signal " + std::to_string(number));
            startWith(record, oldForm);
            EXPECT_EXIT(writeUnderSignalHandlers(
                            record, {.signalDuringWrite = line, .signalNumber = number}),
                        ::testing::KilledBySignal(number), "");
            expectOnlyTheOldForm(record, oldForm);
        }
    }
}

// A crash after the rename must not leave a form whose bytes never reached
// the medium: every byte is written and flushed, and the file closed, before
// the new file takes the form's name.
TEST_F(FormWriter, FormIsFlushedAndClosedBeforeItTakesTheName) {
    const ApplicationRecord record = applicant();
    startWith(record, oldForm);
    EXPECT_EQ(write(record, {}).outcome, FormWrite::Outcome::written);
    EXPECT_EQ(callsMade(), "open\nwrite\nfsync\nclose\nrename\n");
    EXPECT_EQ(form(record), formBytes(record, 36));
}

TEST_F(FormWriter, InterruptedWriteIsRetried) {
    const ApplicationRecord record = member();
    startWith(record, nullptr);
    EXPECT_EQ(write(record, {.failingWrite = 3, .error = EINTR}).outcome,
              FormWrite::Outcome::written);
    EXPECT_EQ(form(record), formBytes(record, formLines(record, TextRules::utf8Columns).size()));
}

TEST_F(FormWriter, OldFormIsReplacedEntirelyByANewFileWithTheOldMode) {
    const ApplicationRecord record = applicant();
    startWith(record, nullptr);
    {
        std::ofstream old(scratch_ / "APPLY.FRM", std::ios::binary);
        old << std::string(10000, 'o');
    }
    // Readable by others, which the umask of 027 would not give a new file.
    const fs::perms old = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(scratch_ / "APPLY.FRM", old);
    EXPECT_EQ(write(record, {}).outcome, FormWrite::Outcome::written);
    EXPECT_EQ(names(), std::vector<std::string>{"APPLY.FRM"});
    EXPECT_EQ(form(record), formBytes(record, 36));
    EXPECT_EQ(fs::status(scratch_ / "APPLY.FRM").permissions(), old);
}

}  // namespace
}  // namespace mvgen
