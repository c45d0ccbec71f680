#pragma once

// Looks the caller's terminal up in the terminfo database (ncurses'
// libtinfo), once, and turns what its entry says into the plain values of
// TerminalCapabilities. Nothing else in the program reads terminfo.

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

// The capabilities of the terminal called `term` (TERM's value; null when
// unset), as they apply to the terminal on standard output.
LookedUpTerminal lookUpTerminal(const char* term);

}  // namespace mvgen
