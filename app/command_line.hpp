#pragma once

// The command line: what the user asked mvgen to do.

#include <cstdint>
#include <string>
#include <vector>

namespace mvgen {

enum class Action {
    interview,     // no arguments: the interview, as always
    fromForm,      // --from FORM: the interview, each answer starting from the form's
    showDropFile,  // --show-drop-file FILE: what mvgen reads in a door's drop file
    check,         // --check FILE...: report on each form
    help,
    version,
    usageError,  // the message is in `error`
};

// What --check prints: a line for every form, or nothing but the status.
enum class CheckOutput { report, quiet };

struct CommandLine {
    Action action = Action::interview;
    std::string form;                // --from
    std::vector<std::string> files;  // --check; "-" is standard input
    CheckOutput checkOutput = CheckOutput::report;
    std::int64_t idleSeconds = 0;  // --idle-limit; 0: none
    std::int64_t callSeconds = 0;  // --call-limit; 0: none
    std::string dropFile;          // --drop-file (--door32), --show-drop-file; empty: none
    bool holdAtEnd = false;        // --hold-at-end
    std::string charset;           // --charset: the caller's set; empty: the locale's
    std::string error;             // what is wrong with the command line, one line
};

// Parses the arguments with getopt_long.
CommandLine parseCommandLine(int argc, char** argv);

// The help that --help prints, ending in a line end.
const char* helpText();

// The copyright, licence and warranty lines that --version prints under
// the name and version, ending in a line end.
const char* versionNotice();

// The line that follows a usage error's message, ending in a line end.
const char* tryHelpLine();

}  // namespace mvgen
