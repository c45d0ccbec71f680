#include "console/terminal/terminfo.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// term.h defines a macro for every capability name (columns, lines, ...):
// it comes last, and nothing below uses such a name.
#include <term.h>

namespace mvgen {

namespace {

// tigetstr's answer for a name that is no string capability.
bool isString(const char* value) {
    return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1;
}

// Padding ("$<5>", "$<2*/>") asks for delays that only terminals without
// flow control at low speeds need; the program sends none, as the entries
// of today's terminals and emulators say they need none.
std::string withoutPadding(const char* value) {
    std::string text;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while (*close != '\0' && *close != '>') ++close;
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        text += *p;
    }
    return text;
}

std::string plainCapability(const char* name) {
    const char* value = tigetstr(name);
    return isString(value) ? withoutPadding(value) : std::string();
}

std::string expanded(const char* value, int count) {
    const char* result = tiparm(value, count);
    return result == nullptr ? std::string() : withoutPadding(result);
}

std::size_t commonPrefix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

std::size_t commonSuffix(const std::string& a, const std::string& b, std::size_t prefix) {
    std::size_t n = 0;
    while (n + prefix < a.size() && n + prefix < b.size() &&
           a[a.size() - 1 - n] == b[b.size() - 1 - n]) {
        ++n;
    }
    return n;
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() < 6 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// A capability with one count, taken apart into the bytes around the count
// as decimal: expanding it for two counts whose digits differ everywhere
// shows where the count stands. An entry that spells the count some other
// way (as a byte, say) counts as lacking the capability, and the program
// does without it.
CountedSequence countedCapability(const char* name) {
    const char* value = tigetstr(name);
    if (!isString(value)) return {};
    constexpr int low = 7;
    constexpr int high = 213;
    const std::string first = expanded(value, low);
    const std::string second = expanded(value, high);
    const std::size_t prefix = commonPrefix(first, second);
    const std::size_t suffix = commonSuffix(first, second, prefix);
    const std::string firstNumber = first.substr(prefix, first.size() - prefix - suffix);
    const std::string secondNumber = second.substr(prefix, second.size() - prefix - suffix);
    if (!allDigits(firstNumber) || !allDigits(secondNumber)) return {};
    const int offset = std::stoi(firstNumber) - low;
    if (std::stoi(secondNumber) - high != offset) return {};
    CountedSequence sequence{first.substr(0, prefix), first.substr(first.size() - suffix), offset};
    // A third count checks the reading (a count written with leading zeros
    // would fail here).
    constexpr int check = 3;
    if (!sequence.present() || expandCounted(sequence, check) != expanded(value, check)) return {};
    return sequence;
}

bool flag(const char* name) { return tigetflag(name) > 0; }

TerminalCapabilities capabilitiesOfEntry() {
    TerminalCapabilities found;
    found.clearScreen = plainCapability("clear");
    found.home = plainCapability("home");
    found.carriageReturn = plainCapability("cr");
    if (found.carriageReturn.empty()) found.carriageReturn = "\r";
    found.left = plainCapability("cub1");
    found.leftBy = countedCapability("cub");
    found.right = plainCapability("cuf1");
    found.rightBy = countedCapability("cuf");
    found.toColumn = countedCapability("hpa");
    found.up = plainCapability("cuu1");
    found.upBy = countedCapability("cuu");
    // Moving down only ever goes to rows that exist already, where a line
    // feed never scrolls.
    found.down = plainCapability("cud1");
    if (found.down.empty()) found.down = "\n";
    found.downBy = countedCapability("cud");
    found.eraseToRowEnd = plainCapability("el");
    found.eraseToScreenEnd = plainCapability("ed");
    found.insertCell = plainCapability("ich1");
    found.insertCells = countedCapability("ich");
    found.deleteCell = plainCapability("dch1");
    found.deleteCells = countedCapability("dch");
    found.beep = plainCapability("bel");
    const bool autoMargins = flag("am");
    const bool waitsAtEdge = flag("xenl");
    found.lastColumn = autoMargins && !waitsAtEdge ? LastColumn::wraps : LastColumn::waits;
    found.entryColumns = std::max(tigetnum("cols"), 0);
    found.keyUp = plainCapability("kcuu1");
    found.keyDown = plainCapability("kcud1");
    found.keyLeft = plainCapability("kcub1");
    found.keyRight = plainCapability("kcuf1");
    found.keyHome = plainCapability("khome");
    found.keyEnd = plainCapability("kend");
    found.keyInsert = plainCapability("kich1");
    found.keyDelete = plainCapability("kdch1");
    found.keyBackspace = plainCapability("kbs");
    // The ANSI-BBS convention: on a terminal that wraps at once, where
    // Backspace is BS and the entry gives Delete no sequence of its own
    // (ansi, pcansi), the DEL byte is Delete. The VT100 family waits in its
    // last column, and its emulators mostly send DEL for Backspace whatever
    // the entry says: there DEL stays Backspace.
    if (found.lastColumn == LastColumn::wraps && found.keyBackspace == "\b" &&
        found.keyDelete.empty()) {
        found.keyDelete = "\x7f";
    }
    addFamilyKeys(found);
    return found;
}

bool loadEntry(const char* term) {
    // The entry of a teletype (hc) loads all the same, though setupterm
    // answers that curses cannot use it: the status tells it was found.
    int status = 0;
    (void)setupterm(term, STDOUT_FILENO, &status);
    return status == 1 && cur_term != nullptr;
}

// The entry from the program's own directory: libtinfo searches $TERMINFO
// first, so it names that directory for this one look-up and is then put
// back as the caller had it.
bool loadOwnEntry(const char* term, const std::string& ownEntries) {
    if (ownEntries.empty()) return false;
    const char* const callers = std::getenv("TERMINFO");
    const std::string before = callers == nullptr ? std::string() : std::string(callers);
    if (setenv("TERMINFO", ownEntries.c_str(), 1) != 0) return false;
    const bool loaded = loadEntry(term);
    if (callers == nullptr) {
        (void)unsetenv("TERMINFO");
    } else {
        (void)setenv("TERMINFO", before.c_str(), 1);
    }
    return loaded;
}

}  // namespace

std::string ownTerminfoDirectory() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    std::string directory(path.data(), static_cast<std::size_t>(length));
    // The program's folder (bin/), then the share/ beside it.
    for (int up = 0; up < 2; ++up) {
        const std::size_t slash = directory.rfind('/');
        if (slash == std::string::npos) return {};
        directory.resize(slash);
    }
    return directory + "/share/mvgen/terminfo";
}

LookedUpTerminal lookUpTerminal(const char* term, const std::string& ownEntries) {
    if (term == nullptr || *term == '\0') return {TerminalEntry::noTerm, baselineCapabilities()};
    if (!loadEntry(term) && !loadOwnEntry(term, ownEntries)) {
        return {TerminalEntry::unknown, baselineCapabilities()};
    }
    LookedUpTerminal looked{TerminalEntry::found, capabilitiesOfEntry()};
    // The values are copied out; the entry itself is not needed again.
    TERMINAL* const loaded = set_curterm(nullptr);
    (void)del_curterm(loaded);
    return looked;
}

}  // namespace mvgen
