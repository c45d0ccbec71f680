// The form while it is written under its temporary name: every way out
// removes it, exit() and a fatal std::terminate included, and a name that is
// taken already is never the program's to remove.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/terminal/held_file.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {
namespace {

namespace fs = std::filesystem;

int posixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

class HeldFile : public ::testing::Test {
protected:
    // The death tests' children run the test afresh and must find the
    // parent's directory: it is handed down in the environment.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* inherited = std::getenv(scratchVariable)) {
            scratch_ = inherited;
        } else {
            std::string pattern = (fs::temp_directory_path() / "mvgen-held-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            scratch_ = pattern;
            setenv(scratchVariable, pattern.c_str(), 1);
        }
        name_ = (scratch_ / "held").string();
    }
    void TearDown() override {
        unsetenv(scratchVariable);
        fs::remove_all(scratch_);
    }

    static constexpr const char* scratchVariable = "MVGEN_HELD_FILE_SCRATCH";

    fs::path scratch_;
    std::string name_;
};

enum class WayOut { exitCall, terminate, keptThenExit };

// In the child: the handlers the program installs, then the held file, then
// the way out.
[[noreturn]] void holdAndLeave(const std::string& name, WayOut way) {
    takeOverTerminal();
    if (createHeldFile(name.c_str(), posixOpen, 0644) < 0) std::_Exit(90);
    if (way == WayOut::keptThenExit) keepHeldFile();
    if (way == WayOut::terminate) std::terminate();
    std::exit(3);
}

TEST_F(HeldFile, ExitAndTerminateRemoveItAndAKeptFileStays) {
    EXPECT_EXIT(holdAndLeave(name_, WayOut::exitCall), ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(fs::exists(name_));
    EXPECT_EXIT(holdAndLeave(name_, WayOut::terminate), ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_FALSE(fs::exists(name_));
    EXPECT_EXIT(holdAndLeave(name_, WayOut::keptThenExit), ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(fs::exists(name_));
}

TEST_F(HeldFile, ANameTakenAlreadyIsRefusedAndLeftAlone) {
    std::ofstream(name_) << "another run's file";
    EXPECT_EQ(createHeldFile(name_.c_str(), posixOpen, 0644), -1);
    EXPECT_EQ(errno, EEXIST);
    discardHeldFile();
    std::ifstream in(name_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "another run's file");
}

}  // namespace
}  // namespace mvgen
