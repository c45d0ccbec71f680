#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/command_line.hpp"
#include "app/door_settings.hpp"
#include "app/form_commands.hpp"
#include "console/console.hpp"
#include "console/locale.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace {

// The status of a command line that mvgen cannot carry out.
constexpr int usageStatus = 2;

// What is wrong, in one line, and where to read more: the help itself is
// for --help.
int usageError(const mvgen::CommandLine& command) {
    (void)std::fprintf(stderr, "mvgen: %s\n", command.error.c_str());
    (void)std::fputs(mvgen::tryHelpLine(), stderr);
    return usageStatus;
}

// Output that did not reach standard output (a full disk, a closed pipe)
// is a failure, as for any command-line tool.
int finishOutput(int status) {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return status;
    (void)std::fprintf(stderr, "mvgen: cannot write to standard output\n");
    return status == 0 ? 1 : status;
}

[[noreturn]] void interview(const mvgen::ApplicationRecord& earlier, mvgen::TextRules rules,
                            const mvgen::ConsoleSettings& settings) {
    mvgen::startConsole(rules, settings);
    mvgen::runInterview(earlier);
}

int freshInterview(const mvgen::CommandLine& command, mvgen::TextRules rules) {
    const std::optional<mvgen::ConsoleSettings> settings = mvgen::doorSettings(command);
    if (!settings) return usageStatus;
    interview({}, rules, *settings);
}

int fromForm(const mvgen::CommandLine& command, mvgen::TextRules rules) {
    const std::optional<mvgen::ConsoleSettings> settings = mvgen::doorSettings(command);
    if (!settings) return usageStatus;
    const std::optional<mvgen::ApplicationRecord> earlier =
        mvgen::earlierAnswers(command.form, rules);
    if (!earlier) return usageStatus;
    // Redirected input gives whole lines: an answer to start from could
    // never be kept or edited.
    if (isatty(STDIN_FILENO) == 0) {
        (void)std::fprintf(stderr,
                           "mvgen: --from needs a terminal: with redirected input each line is the "
                           "whole answer\n");
        return usageStatus;
    }
    interview(*earlier, rules, *settings);
}

}  // namespace

int main(int argc, char** argv) {
    const mvgen::CommandLine command = mvgen::parseCommandLine(argc, argv);
    // One look at the locale: the same text rules for typing, redirected
    // answers, the form's cut and reading a form back.
    const mvgen::TextRules rules = mvgen::useLocaleTextRules();
    switch (command.action) {
    case mvgen::Action::interview: return freshInterview(command, rules);
    case mvgen::Action::fromForm: return fromForm(command, rules);
    case mvgen::Action::showDropFile: return finishOutput(mvgen::showDropFile(command.dropFile));
    case mvgen::Action::check:
        return finishOutput(mvgen::checkForms(command.files, command.checkOutput, rules));
    case mvgen::Action::help: (void)std::fputs(mvgen::helpText(), stdout); return finishOutput(0);
    case mvgen::Action::version:
        (void)std::printf("mvgen %s\n%s", MVGEN_VERSION, mvgen::versionNotice());
        return finishOutput(0);
    case mvgen::Action::usageError: return usageError(command);
    }
    return usageStatus;
}
