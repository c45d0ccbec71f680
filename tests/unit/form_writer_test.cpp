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
#include "form/form.hpp"
#include "form/form_file.hpp"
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
    const std::vector<std::string> lines = formLines(record);
    std::string bytes;
    for (std::size_t index = 0; index < count && index < lines.size(); ++index) {
        bytes += lineBytes(lines[index]);
    }
    return bytes;
}

std::string announcement(const ApplicationRecord& record) {
    return record.formFileName + " will now be created in the current directory.\n";
}

// The report stands on a row of its own, below the announcement.
std::string reportAfterAnnouncement(const ApplicationRecord& record, FailureCode code,
                                    const std::string& location) {
    return announcement(record) + "\n" + failureReportLine(code, location) + "\n";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the fake calls do: each counts its calls and fails the chosen one.
struct Fault {
    int failingOpen = 0;
    int failingWrite = 0;
    int failingClose = 0;
    int error = 0;
    // A failing write that first takes this many bytes, then fails the next call.
    std::size_t partialBytes = 0;
    // The failing write returns 0 instead of an error.
    bool writesNothing = false;
    // This write succeeds but the break key is pressed meanwhile.
    int breakDuringWrite = 0;
};

Fault fault;
int opens = 0;
int writes = 0;
int closes = 0;
bool partialDone = false;

int fakeOpen(const char* path, int flags, mode_t mode) {
    if (++opens == fault.failingOpen) {
        errno = fault.error;
        return -1;
    }
    return posixFormFileCalls().open(path, flags, mode);
}

ssize_t fakeWrite(int descriptor, const void* bytes, std::size_t count) {
    if (writes + 1 == fault.breakDuringWrite && std::raise(SIGINT) != 0) std::_Exit(92);
    if (++writes == fault.failingWrite) {
        if (fault.writesNothing) return 0;
        if (fault.partialBytes > 0 && !partialDone) {
            partialDone = true;
            --writes;  // the rest of this line is the call that fails
            return posixFormFileCalls().write(descriptor, bytes, fault.partialBytes);
        }
        errno = fault.error;
        return -1;
    }
    return posixFormFileCalls().write(descriptor, bytes, count);
}

int fakeClose(int descriptor) {
    const int result = posixFormFileCalls().close(descriptor);
    if (++closes == fault.failingClose) {
        errno = fault.error;
        return -1;
    }
    return result;
}

// The death tests re-run the test in a child process, which must find the
// parent's scratch directory: the parent hands it down in the environment.
constexpr const char* scratchVariable = "MVGEN_FORM_WRITER_SCRATCH";

class FormWriter : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv(scratchVariable)) {
            scratch_ = inherited;
            return;
        }
        std::string pattern = (fs::temp_directory_path() / "mvgen-form-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch_ = pattern;
        setenv(scratchVariable, pattern.c_str(), 1);
    }

    void TearDown() override {
        unsetenv(scratchVariable);
        fs::remove_all(scratch_);
    }

    // Runs in the child: the form goes to the scratch directory, standard
    // output to a file there, and nothing waits for a key.
    void writeFormInScratch(const ApplicationRecord& record, const Fault& injected) {
        fault = injected;
        formFileCalls = {fakeOpen, fakeWrite, fakeClose};
        if (chdir(scratch_.c_str()) != 0) std::_Exit(90);
        // What the test program printed so far belongs to the old output;
        // if it cannot be flushed it is lost, which no check depends on.
        (void)std::fflush(stdout);
        const int outputFile = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int input = ::open("/dev/null", O_RDONLY);
        if (outputFile < 0 || input < 0 || dup2(outputFile, 1) < 0 || dup2(input, 0) < 0)
            std::_Exit(91);
        // The break key needs the console's signal handlers.
        startConsole();
        writeApplicationForm(record);
        endProgram();
    }

    std::string output() const { return readFile(scratch_ / "stdout.txt"); }
    std::string form(const ApplicationRecord& record) const {
        return readFile(scratch_ / record.formFileName);
    }
    void clearScratch() const {
        fs::remove(scratch_ / "stdout.txt");
        fs::remove(scratch_ / "APPLY.FRM");
        fs::remove(scratch_ / "UPDATE.FRM");
    }

    fs::path scratch_;
};

TEST_F(FormWriter, FailedCreateIsReportedAndNothingIsWritten) {
    for (const ApplicationRecord& record : {applicant(), member()}) {
        SCOPED_TRACE(record.formFileName);
        clearScratch();
        EXPECT_EXIT(writeFormInScratch(record, {.failingOpen = 1, .error = EMFILE}),
                    ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(output(), reportAfterAnnouncement(record, FailureCode::tooManyFiles,
                                                    "create " + record.formFileName));
        EXPECT_FALSE(fs::exists(scratch_ / record.formFileName));
    }
}

TEST_F(FormWriter, FailedWriteOfEachLineKeepsTheLinesBeforeIt) {
    for (const ApplicationRecord& record : {applicant(), member()}) {
        const std::size_t count = formLines(record).size();
        for (std::size_t line = 1; line <= count; ++line) {
            SCOPED_TRACE(record.formFileName + " line " + std::to_string(line));
            clearScratch();
            EXPECT_EXIT(
                writeFormInScratch(record, {.failingWrite = static_cast<int>(line), .error = EIO}),
                ::testing::ExitedWithCode(1), "");
            EXPECT_EQ(output(), reportAfterAnnouncement(record, FailureCode::deviceIoError,
                                                        "write line " + std::to_string(line) +
                                                            " of " + record.formFileName));
            EXPECT_EQ(form(record), formBytes(record, line - 1));
        }
    }
}

TEST_F(FormWriter, FailedCloseKeepsTheWholeForm) {
    for (const ApplicationRecord& record : {applicant(), member()}) {
        SCOPED_TRACE(record.formFileName);
        clearScratch();
        EXPECT_EXIT(writeFormInScratch(record, {.failingClose = 1, .error = ENOSPC}),
                    ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(output(), reportAfterAnnouncement(record, FailureCode::diskFull,
                                                    "close " + record.formFileName));
        EXPECT_EQ(form(record), formBytes(record, formLines(record).size()));
    }
}

TEST_F(FormWriter, MediumThatTakesPartOfALineIsFull) {
    const ApplicationRecord record = applicant();
    const std::string line8 = lineBytes(formLines(record).at(7));
    struct Case {
        const char* name;
        Fault fault;
        std::string keptOfLine8;
    };
    const std::vector<Case> cases{
        {"part of the line, then no room",
         {.failingWrite = 8, .error = ENOSPC, .partialBytes = 4},
         line8.substr(0, 4)},
        {"part of the line, then a file-size limit",
         {.failingWrite = 8, .error = EFBIG, .partialBytes = 4},
         line8.substr(0, 4)},
        {"nothing taken and no error", {.failingWrite = 8, .writesNothing = true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearScratch();
        EXPECT_EXIT(writeFormInScratch(record, c.fault), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(output(), reportAfterAnnouncement(record, FailureCode::diskFull,
                                                    "write line 8 of APPLY.FRM"));
        EXPECT_EQ(form(record), formBytes(record, 7) + c.keptOfLine8);
    }
}

TEST_F(FormWriter, BreakWhileALineIsWrittenKeepsTheCompleteLines) {
    const ApplicationRecord record = member();
    for (int line : {1, 20, 36}) {
        SCOPED_TRACE("line " + std::to_string(line));
        clearScratch();
        EXPECT_EXIT(writeFormInScratch(record, {.breakDuringWrite = line}),
                    ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(output(), announcement(record) + "*Break*");
        EXPECT_EQ(form(record), formBytes(record, static_cast<std::size_t>(line)));
    }
}

TEST_F(FormWriter, InterruptedWriteIsRetried) {
    const ApplicationRecord record = member();
    EXPECT_EXIT(writeFormInScratch(record, {.failingWrite = 3, .error = EINTR}),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(output(), announcement(record));
    EXPECT_EQ(form(record), formBytes(record, formLines(record).size()));
}

TEST_F(FormWriter, LongerOldFormIsReplacedEntirely) {
    const ApplicationRecord record = applicant();
    {
        std::ofstream old(scratch_ / "APPLY.FRM", std::ios::binary);
        old << std::string(10000, 'o');
    }
    EXPECT_EXIT(writeFormInScratch(record, {}), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(output(), announcement(record));
    EXPECT_EQ(form(record), formBytes(record, 36));
}

}  // namespace
}  // namespace mvgen
