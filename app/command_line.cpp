#include "app/command_line.hpp"

#include <getopt.h>

#include <string>
#include <utility>
#include <vector>

namespace mvgen {

namespace {

enum OptionCode : int { checkOption = 256, fromOption };

constexpr option longOptions[]{
    {"check", no_argument, nullptr, checkOption},
    {"from", required_argument, nullptr, fromOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

CommandLine usageError(std::string error) {
    CommandLine command;
    command.action = Action::usageError;
    command.error = std::move(error);
    return command;
}

// The option as the user typed it; a short one alone, out of its group.
std::string unknownOption(const char* argument) {
    std::string typed(argument);
    if (typed.starts_with("--") || optopt <= 0 || optopt >= checkOption) return typed;
    return std::string("-") + static_cast<char>(optopt);
}

}  // namespace

const char* usageText() {
    return "Usage: mvgen [--from FORM]\n"
           "       mvgen --check FILE...\n"
           "       mvgen --help | --version\n"
           "\n"
           "Interviews the sysop of a bulletin board system and writes the Morva\n"
           "application form APPLY.FRM or UPDATE.FRM into the current directory.\n"
           "\n"
           "  --from FORM    start each answer that FORM holds from that answer\n"
           "  --check FILE   check each form; report problems as FILE:LINE: text\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the program's name and version and exit\n";
}

CommandLine parseCommandLine(int argc, char** argv) {
    bool check = false;
    bool help = false;
    bool version = false;
    CommandLine command;
    bool from = false;
    // getopt_long keeps its place in globals: start afresh. Its own
    // messages would name the program by the path it was started with.
    optind = 1;
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, ":hV", longOptions, nullptr);
        if (code == -1) break;
        switch (code) {
        case checkOption: check = true; break;
        case fromOption:
            from = true;
            command.form = optarg;
            break;
        case 'h': help = true; break;
        case 'V': version = true; break;
        case ':': return usageError("option '" + std::string(argv[optind - 1]) + "' needs a FORM");
        default: return usageError("unknown option '" + unknownOption(argv[optind - 1]) + "'");
        }
    }
    std::vector<std::string> operands(argv + optind, argv + argc);
    if (help) {
        command.action = Action::help;
        return command;
    }
    if (version) {
        command.action = Action::version;
        return command;
    }
    if (check && from) return usageError("--check and --from cannot be combined");
    if (check) {
        if (operands.empty()) return usageError("--check needs at least one FILE");
        command.action = Action::check;
        command.files = std::move(operands);
        return command;
    }
    if (!operands.empty()) return usageError("extra operand '" + operands.front() + "'");
    command.action = from ? Action::fromForm : Action::interview;
    return command;
}

}  // namespace mvgen
