#include "console/editor/charset.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace mvgen {

namespace {

// Every character passes through this set on its way: four bytes, low
// first, a character.
constexpr const char* wideSet = "UTF-32LE";
constexpr std::size_t wideBytes = 4;

bool isOpen(iconv_t descriptor) { return descriptor != noConversion(); }

enum class Conversion { whole, incomplete, invalid };

// Converts all of `in` from the descriptor's initial state and back to it,
// appending the result; on failure `out` is as it was.
Conversion convertAll(iconv_t descriptor, std::string_view in, std::string& out) {
    const std::size_t before = out.size();
    (void)iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::array<char, 64> buffer{};
    // iconv's input is not const, though it only reads it.
    char* inAt = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    for (;;) {
        char* outAt = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outAt - buffer.data()));
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        out.resize(before);
        return errno == EINVAL ? Conversion::incomplete : Conversion::invalid;
    }
    // A set with shift states returns to its initial one.
    char* outAt = buffer.data();
    std::size_t outLeft = buffer.size();
    (void)iconv(descriptor, nullptr, nullptr, &outAt, &outLeft);
    out.append(buffer.data(), static_cast<std::size_t>(outAt - buffer.data()));
    return Conversion::whole;
}

// A set's name as iconv compares them: "utf8" and "UTF-8" are one set.
std::string plainName(std::string_view name) {
    std::string plain;
    for (const char c : name) {
        if (c != '-' && c != '_')
            plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return plain;
}

bool isPlainAscii(std::string_view codeset) {
    const std::string plain = plainName(codeset);
    return plain == "ANSIX3.41968" || plain == "ASCII" || plain == "USASCII";
}

// Whether each ASCII byte is that character of the set, both ways.
bool asciiIsAscii(iconv_t toWide, iconv_t fromWide) {
    for (int byte = 0; byte < 0x80; ++byte) {
        const std::string narrow(1, static_cast<char>(byte));
        const std::string wide{static_cast<char>(byte), '\0', '\0', '\0'};
        std::string there;
        std::string back;
        if (convertAll(toWide, narrow, there) != Conversion::whole || there != wide) return false;
        if (convertAll(fromWide, wide, back) != Conversion::whole || back != narrow) return false;
    }
    return true;
}

void closeOne(iconv_t& descriptor) {
    if (isOpen(descriptor)) (void)iconv_close(descriptor);
    descriptor = noConversion();
}

// The caller's pending bytes, settled as far as they go: each whole
// character into the locale's set, a first byte that starts no character
// dropped and the rest read anew.
void settlePending(CallerCharset& charset, std::string& localeBytes) {
    while (!charset.pending.empty()) {
        std::string wide;
        Conversion read = convertAll(charset.callerToWide, charset.pending, wide);
        if (read == Conversion::incomplete) {
            if (charset.pending.size() < longestCallerCharacter) return;
            read = Conversion::invalid;
        }
        if (read == Conversion::invalid) {
            charset.pending.erase(0, 1);
            charset.dropped = true;
            continue;
        }
        charset.pending.clear();
        // A character the locale's set lacks is dropped.
        for (std::size_t at = 0; at + wideBytes <= wide.size(); at += wideBytes) {
            const std::string_view one = std::string_view(wide).substr(at, wideBytes);
            if (convertAll(charset.wideToLocale, one, localeBytes) != Conversion::whole)
                charset.dropped = true;
        }
    }
}

// One character of the locale's text (with the combining characters after
// it) in the caller's set; a '?' in each of its cells where the caller's
// set lacks it, and nothing for a combining character it lacks.
void appendCharacterForCaller(CallerCharset& charset, std::string_view character, int cells,
                              std::string& out) {
    const auto unshown = static_cast<std::size_t>(std::max(cells, 0));
    std::string wide;
    if (convertAll(charset.localeToWide, character, wide) != Conversion::whole) {
        out.append(unshown, '?');
        return;
    }
    for (std::size_t at = 0; at + wideBytes <= wide.size(); at += wideBytes) {
        const std::string_view one = std::string_view(wide).substr(at, wideBytes);
        if (convertAll(charset.wideToCaller, one, out) != Conversion::whole && at == 0) {
            out.append(unshown, '?');
        }
    }
}

}  // namespace

bool knownCallerCharset(const char* name) {
    // "//TRANSLIT" and the like would write a character the caller's set
    // lacks as several ("EUR"), past the cells the screen counts.
    if (std::string_view(name).find('/') != std::string_view::npos) return false;
    CallerCharset charset;
    charset.callerToWide = iconv_open(wideSet, name);
    charset.wideToCaller = iconv_open(name, wideSet);
    const bool known = isOpen(charset.callerToWide) && isOpen(charset.wideToCaller) &&
                       asciiIsAscii(charset.callerToWide, charset.wideToCaller);
    closeCallerCharset(charset);
    return known;
}

bool openCallerCharset(CallerCharset& charset, const char* callerName, const char* localeCodeset) {
    closeCallerCharset(charset);
    if (!knownCallerCharset(callerName)) return false;
    if (isPlainAscii(localeCodeset) || plainName(callerName) == plainName(localeCodeset))
        return true;
    charset.callerToWide = iconv_open(wideSet, callerName);
    charset.wideToCaller = iconv_open(callerName, wideSet);
    charset.localeToWide = iconv_open(wideSet, localeCodeset);
    charset.wideToLocale = iconv_open(localeCodeset, wideSet);
    charset.active = isOpen(charset.callerToWide) && isOpen(charset.wideToCaller) &&
                     isOpen(charset.localeToWide) && isOpen(charset.wideToLocale);
    // A locale's set that iconv does not know: its bytes pass as typed.
    if (!charset.active) closeCallerCharset(charset);
    return true;
}

void closeCallerCharset(CallerCharset& charset) {
    closeOne(charset.callerToWide);
    closeOne(charset.wideToLocale);
    closeOne(charset.localeToWide);
    closeOne(charset.wideToCaller);
    charset.active = false;
    charset.pending.clear();
}

void takeCallerByte(CallerCharset& charset, unsigned char byte, std::string& localeBytes) {
    const char asChar = static_cast<char>(byte);
    if (!charset.active) {
        localeBytes += asChar;
        return;
    }
    if (isControlByte(byte)) {
        dropPendingCallerBytes(charset);
        localeBytes += asChar;
        return;
    }
    // ASCII is ASCII, but inside a character of several bytes it may be
    // one of them.
    if (byte < 0x80 && charset.pending.empty()) {
        localeBytes += asChar;
        return;
    }
    charset.pending += asChar;
    settlePending(charset, localeBytes);
}

void dropPendingCallerBytes(CallerCharset& charset) {
    if (!charset.pending.empty()) charset.dropped = true;
    charset.pending.clear();
}

void appendForCaller(CallerCharset& charset, TextRules rules, std::string_view text,
                     std::string& out) {
    if (!charset.active) {
        out += text;
        return;
    }
    std::size_t offset = 0;
    while (offset < text.size()) {
        const bool ascii = static_cast<unsigned char>(text[offset]) < 0x80;
        const bool nextAscii =
            offset + 1 >= text.size() || static_cast<unsigned char>(text[offset + 1]) < 0x80;
        // Control sequences, and ASCII with no combining character behind.
        if (ascii && nextAscii) {
            out += text[offset++];
            continue;
        }
        const CharacterCells character = characterAt(rules, text, offset);
        appendCharacterForCaller(charset, text.substr(offset, character.length), character.cells,
                                 out);
        offset += character.length;
    }
}

}  // namespace mvgen
