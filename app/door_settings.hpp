#pragma once

// What the command line's door options (--idle-limit, --drop-file) make of
// the console: the limits of the call and, from a drop file, the caller's
// terminal where TERM names none.

#include <optional>

#include "app/command_line.hpp"
#include "console/console.hpp"

namespace mvgen {

// The settings for the interview; nullopt after one line on standard error
// saying why the drop file cannot be used.
std::optional<ConsoleSettings> doorSettings(const CommandLine& command);

// --show-drop-file: what mvgen reads in the drop file, a value a line
// ("node=3"), for a door script, which then needs no reader of its own.
// Nothing else of the file is printed: it holds the caller's password.
// The exit status: 0, or 2 after the one line on standard error.
int showDropFile(const std::string& path);

}  // namespace mvgen
