#pragma once

// The caller's character set, apart from the locale's: the bytes a caller's
// terminal sends are turned into the locale's text before the key decoder
// sees them, and everything written to the caller is turned into the
// caller's set on its way out. The answers and the form stay in the
// locale's set throughout. The C library's iconv converts; the control
// bytes and the rest of ASCII pass as they are (escape sequences, the break
// key), so only sets in which ASCII is ASCII can be the caller's.
//
// Each character is converted on its own, through UTF-32, so that a byte
// that is no character of the caller's set, and a character that the other
// side lacks, are told apart and cost one character each:
// - from the caller, a byte that starts no character of its set is
//   dropped, and so is a character the locale's set lacks (a UTF-8
//   caller's "€" on a Latin-1 board), with a bell;
// - to the caller, a character its set lacks is shown as a '?' in each cell
//   it takes on the screen (a wide one two, a combining one none), so that
//   the screen keeps the columns the program counts.

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "console/editor/text.hpp"

namespace mvgen {

// What iconv_open answers when it cannot convert.
inline iconv_t noConversion() { return reinterpret_cast<iconv_t>(-1); }

struct CallerCharset {
    bool active = false;  // false: the caller's bytes are the locale's
    iconv_t callerToWide = noConversion();
    iconv_t wideToLocale = noConversion();
    iconv_t localeToWide = noConversion();
    iconv_t wideToCaller = noConversion();
    // The caller's bytes of a character that is not complete yet.
    std::string pending;
    // A character of the caller's was dropped since this was cleared: the
    // caller is due a bell, as for a key the line refuses.
    bool dropped = false;
};

// The longest character of any set, in bytes: more than this pending is no
// character.
inline constexpr std::size_t longestCallerCharacter = 8;

// Whether iconv knows the set and ASCII is ASCII in it; a name with iconv's
// suffixes ("//TRANSLIT") is none.
bool knownCallerCharset(const char* name);

// Opens the conversions between the caller's set `callerName` and the
// locale's `localeCodeset` (nl_langinfo's CODESET). Nothing is converted
// (active stays false) where the two are the same set, and in a locale of
// plain ASCII (C, POSIX), whose text is bytes as typed. False for a set
// that knownCallerCharset refuses.
bool openCallerCharset(CallerCharset& charset, const char* callerName, const char* localeCodeset);

void closeCallerCharset(CallerCharset& charset);

// Takes one byte from the caller and appends the locale's bytes of what it
// completes (nothing while a character is not complete). A control byte
// ends a character that is not complete (dropping it) and passes as it is.
void takeCallerByte(CallerCharset& charset, unsigned char byte, std::string& localeBytes);

// No byte came in time: a character that is not complete is dropped.
void dropPendingCallerBytes(CallerCharset& charset);

// Appends the locale's text `text`, whose characters and cells are those of
// `rules`, in the caller's set.
void appendForCaller(CallerCharset& charset, TextRules rules, std::string_view text,
                     std::string& out);

}  // namespace mvgen
