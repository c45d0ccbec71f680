#pragma once

// The command line: what the user asked mvgen to do.

#include <string>
#include <vector>

namespace mvgen {

enum class Action {
    interview,  // no arguments: the interview, as always
    fromForm,   // --from FORM: the interview, each answer starting from the form's
    check,      // --check FILE...: report on each form
    help,
    version,
    usageError,  // the message is in `error`
};

struct CommandLine {
    Action action = Action::interview;
    std::string form;                // --from
    std::vector<std::string> files;  // --check
    std::string error;               // what is wrong with the command line
};

// Parses the arguments with getopt_long.
CommandLine parseCommandLine(int argc, char** argv);

// The usage text, ending in a line end.
const char* usageText();

}  // namespace mvgen
