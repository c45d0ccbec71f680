/*
 * Turns argv into one CommandLine: either an action with its values or a usage error with a
 * one-line message. parseCommandLine runs getopt_long over the arguments and gathers what was
 * asked in a Requested, refusing on the spot an argument that is bad by itself. Once the options
 * are used up, the remaining words join the file list, and weigh judges the combination and moves
 * the values into the result. Errors are handed back as values, so printing and exiting are left
 * to the caller. Parsing goes through getopt's global variables, so two parses must not run at the
 * same time.
 */
#include "app/command_line.hpp"

#include <getopt.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor/charset.hpp"

namespace mvgen {

namespace {

// Codes start at 256, above any char, so they cannot collide with 'q', 'h' and 'V', which
// getopt_long returns for the options with a short form. checkOption has to stay the lowest:
// refusedOption takes a positive optopt below it for a short option's letter.
enum OptionCode : int {
    checkOption = 256,
    fromOption,
    idleLimitOption,
    callLimitOption,
    dropFileOption,
    holdAtEndOption,
    showDropFileOption,
    charsetOption,
};

// --check takes its first FILE after "=" too, like --from its FORM.
constexpr option longOptions[]{
    {"check", optional_argument, nullptr, checkOption},
    {"from", required_argument, nullptr, fromOption},
    {"idle-limit", required_argument, nullptr, idleLimitOption},
    {"call-limit", required_argument, nullptr, callLimitOption},
    {"drop-file", required_argument, nullptr, dropFileOption},
    // The name from when DOOR32.SYS was the only drop file read.
    {"door32", required_argument, nullptr, dropFileOption},
    {"hold-at-end", no_argument, nullptr, holdAtEndOption},
    {"show-drop-file", required_argument, nullptr, showDropFileOption},
    {"charset", required_argument, nullptr, charsetOption},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What the options asked for, before they are weighed together.
struct Requested {
    // --check and --from need flags of their own, since their values cannot tell whether they were
    // given: --check may come without a FILE, and "--from=" leaves form empty.
    bool check = false;
    bool from = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    std::string form;
    std::vector<std::string> files;
    // Zero stands for "not given" in both limits. A typed 0 cannot be mistaken for that, because
    // parseCommandLine stops with an error when limitSeconds returns 0.
    std::int64_t idleSeconds = 0;
    std::int64_t callSeconds = 0;
    std::string dropFile;
    bool holdAtEnd = false;
    std::string shownDropFile;
    std::string charset;
};

// 86400 seconds; invalidLimit spells the same number out in its message and has to change with it.
constexpr std::int64_t longestLimit = std::int64_t{24} * 60 * 60;

// SECONDS, or minutes with an m behind them (10m); 0 for anything else, and
// for a limit outside 1 second to 24 hours.
std::int64_t limitSeconds(std::string_view text) {
    // "10m" gives 10 * 60 = 600, "90" and "90s" both give 90, "1440m" gives exactly 86400 and
    // passes, and "1441m" gives 86460 and comes back as 0.
    std::int64_t unit = 1;
    if (text.ends_with('m')) {
        unit = 60;
        text.remove_suffix(1);
    } else if (text.ends_with('s')) {
        text.remove_suffix(1);
    }
    // A bare "m" is empty by now and refused. Six digits are enough for 86400 and cap the result
    // at 999999 * 60 = 59999940, so the arithmetic below cannot overflow however long the text
    // was. A sign, a blank or a second unit letter fails the digit test.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    std::int64_t value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    value *= unit;
    return value <= longestLimit ? value : 0;
}

// What an option that needs an argument calls it.
std::string argumentName(int code) {
    // The code is optopt, which getopt_long sets to the option's own code when its argument is
    // missing. --from is the one option needing an argument that has no case here, so the default
    // answers for it; a new option of that kind needs its own case.
    switch (code) {
    case idleLimitOption:
    case callLimitOption: return "SECONDS";
    case dropFileOption:
    case showDropFileOption: return "a FILE";
    case charsetOption: return "a NAME";
    default: return "a FORM";
    }
}

// The option's name as typed, for a message: "--door32" of "--door32=".
// An empty argument of its own ("--drop-file ''") leaves `name`.
std::string typedName(std::string_view typed, const char* name) {
    // When the value is a word of its own, argv[optind - 1] is that value and not the option, so
    // an empty one fails this test and the fixed name is used. With "--door32=" the option itself
    // is there, and an alias or a shortened name is shown as the user wrote it.
    if (!typed.starts_with("--")) return name;
    return std::string(typed.substr(0, typed.find('=')));
}

CommandLine usageError(std::string error) {
    CommandLine command;
    command.action = Action::usageError;
    command.error = std::move(error);
    return command;
}

CommandLine invalidLimit(std::string_view limit, std::string_view argument) {
    return usageError("invalid " + std::string(limit) + " limit '" + std::string(argument) +
                      "': SECONDS from 1 to 86400, or minutes as in 10m");
}

// A long option that takes no argument, given one with "=": its name as
// typed before the "=", or empty when no option has that name.
std::string optionGivenAnArgument(std::string_view typed) {
    // getopt_long reports "--quiet=yes" with the same '?' as an unknown option, so the table is
    // searched again to tell the two apart. Here equals is 7, the name is the 5 characters from
    // position 2, "quiet", and the result is "--quiet".
    const std::size_t equals = typed.find('=');
    if (!typed.starts_with("--") || equals == std::string_view::npos) return {};
    // The name is empty for "--=x"; without the test for that below, it would match the first
    // option without an argument, as every string starts with the empty one.
    const std::string_view name = typed.substr(2, equals - 2);
    for (const option& known : longOptions) {
        // getopt_long takes any unambiguous beginning of a name.
        if (known.name != nullptr && known.has_arg == no_argument && !name.empty() &&
            std::string_view(known.name).starts_with(name)) {
            return std::string(typed.substr(0, equals));
        }
    }
    return {};
}

// The message for an option getopt_long did not take.
std::string refusedOption(const char* argument) {
    const std::string typed(argument);
    if (const std::string name = optionGivenAnArgument(typed); !name.empty()) {
        return "option '" + name + "' takes no argument";
    }
    // For a long option it cannot match, getopt_long sets optopt to 0; for a short one, to the
    // letter. The typed word is no use for a short one: "-qx" holds the valid q as well, and only
    // x is to be named.
    if (typed.starts_with("--") || optopt <= 0 || optopt >= checkOption) {
        return "unknown option '" + typed + "'";
    }
    // A short one alone, out of its group.
    return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
}

// The first option given that goes with an interview only, or nullptr.
const char* interviewOnlyOption(const Requested& requested) {
    // The tests run in a fixed order, whatever the order on the command line: "--hold-at-end
    // --idle-limit=60" yields "--idle-limit". --from is left out because it may be combined with
    // these options; whoever must refuse it tests its flag.
    if (requested.idleSeconds != 0) return "--idle-limit";
    if (requested.callSeconds != 0) return "--call-limit";
    if (!requested.dropFile.empty()) return "--drop-file";
    if (requested.holdAtEnd) return "--hold-at-end";
    if (!requested.charset.empty()) return "--charset";
    return nullptr;
}

CommandLine weighShownDropFile(Requested requested) {
    // help and version need no test, since weigh has returned for them before it calls this.
    if (requested.check || requested.from || requested.quiet ||
        interviewOnlyOption(requested) != nullptr)
        return usageError("--show-drop-file goes with no other option");
    if (!requested.files.empty())
        return usageError("extra operand '" + requested.files.front() + "'");
    CommandLine command;
    command.action = Action::showDropFile;
    command.dropFile = std::move(requested.shownDropFile);
    return command;
}

CommandLine weigh(Requested requested) {
    CommandLine command;
    // Help and version are settled before the combinations are judged, so "--help --check
    // --from=F" shows the help, and help wins over version. Operands are still refused, and a FILE
    // given as "--check=FILE" counts as one.
    if (requested.help || requested.version) {
        if (!requested.files.empty())
            return usageError("extra operand '" + requested.files.front() + "'");
        command.action = requested.help ? Action::help : Action::version;
        return command;
    }
    if (!requested.shownDropFile.empty()) return weighShownDropFile(std::move(requested));
    if (requested.check && requested.from) {
        return usageError("--check and --from cannot be combined");
    }
    if (requested.quiet && !requested.check) return usageError("--quiet goes with --check only");
    // The lookup is made in either mode, but its result matters only with --check; an interview
    // accepts these options.
    if (const char* option = interviewOnlyOption(requested); requested.check && option != nullptr)
        return usageError(std::string("--check and ") + option + " cannot be combined");
    if (requested.check) {
        if (requested.files.empty()) return usageError("--check needs at least one FILE");
        command.action = Action::check;
        command.files = std::move(requested.files);
        command.checkOutput = requested.quiet ? CheckOutput::quiet : CheckOutput::report;
        return command;
    }
    // Without this, "mvgen FORM" with --from forgotten would start an interview that silently
    // ignores the word.
    if (!requested.files.empty()) {
        return usageError("extra operand '" + requested.files.front() + "'");
    }
    command.action = requested.from ? Action::fromForm : Action::interview;
    command.form = std::move(requested.form);
    command.idleSeconds = requested.idleSeconds;
    command.callSeconds = requested.callSeconds;
    command.dropFile = std::move(requested.dropFile);
    command.holdAtEnd = requested.holdAtEnd;
    command.charset = std::move(requested.charset);
    return command;
}

}  // namespace

const char* helpText() {
    // Option names, units and statuses are written out by hand, so a change to longOptions, to the
    // short options or to an exit status has to be repeated here. Status 2 for an unreadable drop
    // file, for one, is unusableStatus in app/door_settings.cpp.
    return "Usage: mvgen [--from=FORM] [--idle-limit=SECONDS] [--call-limit=SECONDS]\n"
           "             [--drop-file=FILE] [--hold-at-end] [--charset=NAME]\n"
           "       mvgen --check [--quiet] FILE...\n"
           "       mvgen --show-drop-file=FILE\n"
           "       mvgen --help | --version\n"
           "\n"
           "Interviews the sysop of a bulletin board system and writes the Morva\n"
           "application form APPLY.FRM or UPDATE.FRM into the current directory.\n"
           "\n"
           "An option's VALUE may follow it as the next word too: --from FORM.\n"
           "\n"
           "      --from=FORM   start each answer that FORM holds from that answer\n"
           "      --check FILE...\n"
           "                    check each form; report problems as FILE:LINE: text;\n"
           "                    FILE - is standard input\n"
           "  -q, --quiet       with --check: print nothing, only set the exit status\n"
           "      --idle-limit=SECONDS\n"
           "                    end the call when no key comes for SECONDS (10m: minutes)\n"
           "      --call-limit=SECONDS\n"
           "                    end the call SECONDS after it began (10m: minutes)\n"
           "      --drop-file=FILE\n"
           "                    run as a door of BBS software: the caller's terminal and\n"
           "                    time left from its drop file FILE (DOOR32.SYS, DOOR.SYS\n"
           "                    or DORINFO1.DEF); --door32=FILE is the same\n"
           "      --hold-at-end\n"
           "                    for a door whose connection ends with mvgen: at the end\n"
           "                    of the interview, wait for a key at a terminal\n"
           "      --show-drop-file=FILE\n"
           "                    print what mvgen reads in the drop file FILE, for a door\n"
           "                    script: format=, node=, minutes-left=, emulation= lines\n"
           "      --charset=NAME\n"
           "                    the caller's terminal sends and shows the character set\n"
           "                    NAME (CP437: ANSI-BBS clients); answers and the form\n"
           "                    stay in the locale's\n"
           "  -h, --help        show this help and exit\n"
           "  -V, --version     show the version, the copyright and the licence and exit\n"
           "\n"
           "Exit status:\n"
           "  0  the interview ended: normally, on a refusal screen or by the break key;\n"
           "     --check: every form is good\n"
           "  1  a failure report (the form file, or redirected input that ran out);\n"
           "     --check: a file that is not a good form; standard output not written\n"
           "  2  a command line mvgen cannot carry out; --from with a form it cannot\n"
           "     read, or with redirected input; a drop file it cannot read\n"
           "  3  no key came within the idle limit\n"
           "  4  the call's time (--call-limit, a drop file's time left) ran out\n"
           "\n"
           "Full documentation: the manual page mvgen(1), 'man mvgen'.\n";
}

// The lines under the version, as GNU tools give them: who holds the
// copyright, the licence, and that there is no warranty.
const char* versionNotice() {
    return "Copyright (C) 2024 Morva Admissions Team.\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

const char* tryHelpLine() { return "Try 'mvgen --help' for more information.\n"; }

CommandLine parseCommandLine(int argc, char** argv) {
    Requested requested;
    // getopt_long keeps its place in globals: start afresh. Its own
    // messages would name the program by the path it was started with.
    optind = 1;
    opterr = 0;
    for (;;) {
        // The leading ':' makes getopt_long return ':' for a missing argument, where it would
        // otherwise return '?' as for an unknown option; the two get different messages below.
        const int code = getopt_long(argc, argv, ":qhV", longOptions, nullptr);
        if (code == -1) break;
        // The argument of an option that takes one (getopt_long gives it).
        const std::string_view argument = optarg != nullptr ? optarg : "";
        // A bad argument returns from inside the loop, before later options are seen:
        // "--idle-limit=0 --help" is a usage error, not the help. A repeated option overwrites its
        // earlier value, except that each "--check=FILE" adds a file.
        switch (code) {
        case checkOption:
            requested.check = true;
            // An optional argument arrives only when joined with "=". In "--check a.frm" optarg is
            // null, and a.frm stays an operand that is collected after the loop.
            if (optarg != nullptr) requested.files.emplace_back(optarg);
            break;
        case fromOption:
            requested.from = true;
            requested.form = optarg;
            break;
        case idleLimitOption:
            requested.idleSeconds = limitSeconds(argument);
            if (requested.idleSeconds == 0) return invalidLimit("idle", argument);
            break;
        case callLimitOption:
            requested.callSeconds = limitSeconds(argument);
            if (requested.callSeconds == 0) return invalidLimit("call", argument);
            break;
        case dropFileOption:
            // An empty name must stop here: weigh reads an empty dropFile as "not given" and would
            // go on to an interview without the caller's limits.
            if (argument.empty())
                return usageError("option '" + typedName(argv[optind - 1], "--drop-file") +
                                  "' needs a FILE");
            requested.dropFile = argument;
            break;
        case holdAtEndOption: requested.holdAtEnd = true; break;
        case showDropFileOption:
            if (argument.empty())
                return usageError("option '" + typedName(argv[optind - 1], "--show-drop-file") +
                                  "' needs a FILE");
            requested.shownDropFile = argument;
            break;
        case charsetOption:
            if (!knownCallerCharset(optarg)) {
                return usageError("unusable character set '" + std::string(argument) +
                                  "': a name that 'iconv --list' shows, in which ASCII is ASCII");
            }
            requested.charset = argument;
            break;
        case 'q': requested.quiet = true; break;
        case 'h': requested.help = true; break;
        case 'V': requested.version = true; break;
        case ':':
            // An argument can be missing only when the option is the last word, so argv[optind -
            // 1] is the option as typed.
            return usageError("option '" + std::string(argv[optind - 1]) + "' needs " +
                              argumentName(optopt));
        default: return usageError(refusedOption(argv[optind - 1]));
        }
    }
    // By default GNU getopt_long moves operands behind the options as it goes, so this range also
    // holds those typed between options. Files joined to --check come first: "--check=a b c"
    // checks a, b, c.
    requested.files.insert(requested.files.end(), argv + optind, argv + argc);
    return weigh(std::move(requested));
}

}  // namespace mvgen
