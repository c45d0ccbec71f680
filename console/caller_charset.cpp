// The caller's character set apart from the locale's, where the console
// reads and writes (console/editor/charset.hpp converts).

#include <utility>

#include "console/console_state.hpp"
#include "console/editor/charset.hpp"
#include "console/locale.hpp"

namespace mvgen::console_internal {

void useCallerCharset(const std::string& name) {
    if (name.empty()) return;
    // The name was checked on the command line; a locale's set that iconv
    // does not know leaves the bytes as they are.
    if (!openCallerCharset(console().charset, name.c_str(), localeCharacterSet())) return;
    if (!console().charset.active) return;
    console().decoder.charset = &console().charset;
    // A character of the caller's set takes at most four bytes for one of
    // the locale's.
    console().outgoing.reserve(4 * outputRoom);
    console().incoming.reserve(4 * inputRoom);
}

std::string_view outputForCaller() {
    if (!console().charset.active) return console().output;
    console().outgoing.clear();
    appendForCaller(console().charset, console().screen.rules, console().output,
                    console().outgoing);
    return console().outgoing;
}

void noteDroppedCallerCharacters() {
    if (std::exchange(console().charset.dropped, false)) console().keysDropped = true;
}

std::string_view inputInLocale() {
    if (!console().charset.active) return console().input;
    console().incoming.clear();
    for (const char c : console().input)
        takeCallerByte(console().charset, static_cast<unsigned char>(c), console().incoming);
    return console().incoming;
}

}  // namespace mvgen::console_internal
