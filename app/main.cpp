#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/command_line.hpp"
#include "app/form_commands.hpp"
#include "console/console.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace {

// The status of a command line that mvgen cannot carry out.
constexpr int usageStatus = 2;

int usageError(const mvgen::CommandLine& command) {
    if (!command.error.empty()) std::fprintf(stderr, "mvgen: %s\n", command.error.c_str());
    std::fputs(mvgen::usageText(), stderr);
    return usageStatus;
}

[[noreturn]] void interview(const mvgen::ApplicationRecord& earlier) {
    mvgen::startConsole();
    mvgen::runInterview(earlier);
}

int fromForm(const mvgen::CommandLine& command) {
    const std::optional<mvgen::ApplicationRecord> earlier = mvgen::earlierAnswers(command.form);
    if (!earlier) return usageStatus;
    // Redirected input gives whole lines: an answer to start from could
    // never be kept or edited.
    if (isatty(STDIN_FILENO) == 0) {
        std::fprintf(stderr,
                     "mvgen: --from needs a terminal: with redirected input each line is the "
                     "whole answer\n");
        return usageStatus;
    }
    interview(*earlier);
}

}  // namespace

int main(int argc, char** argv) {
    const mvgen::CommandLine command = mvgen::parseCommandLine(argc, argv);
    switch (command.action) {
    case mvgen::Action::interview: interview({});
    case mvgen::Action::fromForm: return fromForm(command);
    case mvgen::Action::check: return mvgen::checkForms(command.files);
    case mvgen::Action::help: std::fputs(mvgen::usageText(), stdout); return 0;
    case mvgen::Action::version: std::printf("mvgen %s\n", MVGEN_VERSION); return 0;
    case mvgen::Action::usageError: return usageError(command);
    }
    return usageStatus;
}
