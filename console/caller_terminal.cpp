// Choosing the caller's terminal: TERM's entry, or a door's choice where
// TERM names none, and the window's width.

#include <cstdlib>
#include <string>

#include "console/console_state.hpp"
#include "console/editor/capabilities.hpp"
#include "console/editor/screen.hpp"
#include "console/terminal/terminfo.hpp"
#include "console/terminal/window.hpp"

namespace mvgen {

namespace {

// The ANSI-BBS description, the system's or the one that comes with mvgen;
// the ANSI one where neither is found.
TerminalCapabilities ansiBbsTerminal(const std::string& ownEntries) {
    for (const char* name : {"ansi-bbs", "ansi"}) {
        LookedUpTerminal looked = lookUpTerminal(name, ownEntries);
        if (looked.entry == TerminalEntry::found) return looked.capabilities;
    }
    return baselineCapabilities();
}

// TERM names the terminal; where it names none, a door's drop file may.
TerminalCapabilities terminalOfCaller(TerminalWithoutTerm withoutTerm) {
    const char* term = std::getenv("TERM");
    const std::string ownEntries = ownTerminfoDirectory();
    if (term != nullptr && *term != '\0') return lookUpTerminal(term, ownEntries).capabilities;
    switch (withoutTerm) {
    case TerminalWithoutTerm::ecma48: break;
    case TerminalWithoutTerm::textOnly: return textOnlyCapabilities();
    case TerminalWithoutTerm::ansiBbs: return ansiBbsTerminal(ownEntries);
    }
    return baselineCapabilities();
}

}  // namespace

namespace console_internal {

void useTerminalOnOutput(TerminalWithoutTerm withoutTerm) {
    console().terminal = terminalOfCaller(withoutTerm);
    console().screen = terminalScreen(console().terminal, terminalColumns(), console().textRules);
    console().decoder.terminal = &console().terminal;
    watchWindowSize();
}

}  // namespace console_internal

}  // namespace mvgen
