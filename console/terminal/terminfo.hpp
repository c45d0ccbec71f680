#pragma once

// Looks the caller's terminal up in the terminfo database (ncurses'
// libtinfo), once, and turns what its entry says into the plain values of
// TerminalCapabilities. Nothing else in the program reads terminfo.

#include <string>

#include "console/editor/capabilities.hpp"

namespace mvgen {

enum class TerminalEntry {
    found,    // TERM names an entry: its capabilities
    noTerm,   // TERM unset or empty: the plain ECMA-48 baseline
    unknown,  // no entry for TERM (or no database): the baseline
};

struct LookedUpTerminal {
    TerminalEntry entry = TerminalEntry::noTerm;
    TerminalCapabilities capabilities;
};

// The directory of the terminal entries that come with the program
// (share/mvgen/terminfo beside the folder the program runs from: in the
// build tree and where it is installed); empty when the program cannot
// tell where it runs from.
std::string ownTerminfoDirectory();

// The capabilities of the terminal called `term` (TERM's value; null when
// unset), as they apply to the terminal on standard output. Where the
// system's database has no entry of that name, the program's own entries
// in `ownEntries` (empty: none) are looked in.
LookedUpTerminal lookUpTerminal(const char* term, const std::string& ownEntries);

}  // namespace mvgen
