// The caller's character set apart from the locale's: what the caller
// sends, byte by byte, as the locale's text, and the locale's text as the
// caller's screen shows it.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor/charset.hpp"
#include "console/editor/keys.hpp"

namespace mvgen {
namespace {

struct Opened {
    CallerCharset charset;
    explicit Opened(const char* caller, const char* locale) {
        EXPECT_TRUE(openCallerCharset(charset, caller, locale)) << caller;
    }
    ~Opened() { closeCallerCharset(charset); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

// Feeds the bytes one by one; what came out after each.
std::vector<std::string> takeEach(CallerCharset& charset, std::string_view bytes) {
    std::vector<std::string> after;
    for (const char b : bytes) {
        std::string out;
        takeCallerByte(charset, static_cast<unsigned char>(b), out);
        after.push_back(out);
    }
    return after;
}

std::string forCaller(CallerCharset& charset, std::string_view text,
                      TextRules rules = TextRules::utf8Cells) {
    std::string out;
    appendForCaller(charset, rules, text, out);
    return out;
}

using Pieces = std::vector<std::string>;

TEST(CallerCharset, Cp437BytesAreEachACharacterAndAsciiPasses) {
    Opened cp437("CP437", "UTF-8");
    ASSERT_TRUE(cp437.charset.active);
    // é, a double box corner, ESC [ A (Up), the break key, DEL, CP437's 0xFF.
    EXPECT_EQ(takeEach(cp437.charset, "\x82\xC9\x1b[A\x1c\x7f\xFF"),
              (Pieces{"\xC3\xA9", "\xE2\x95\x94", "\x1b", "[", "A", "\x1c", "\x7f", "\xC2\xA0"}));
    EXPECT_EQ(forCaller(cp437.charset, "\x1b[2J"
                                       "Jos\xC3\xA9 \xE2\x95\x94\xE2\x95\x90"),
              "\x1b[2JJos\x82 \xC9\xCD");
}

// A UTF-8 caller on a Latin-1 board: a character split over reads waits for
// its rest; a byte that starts no character is dropped and the next read
// anew; a character Latin-1 lacks is dropped; at the timeout what is
// pending goes.
TEST(CallerCharset, Utf8CallerWaitsForTheRestOfACharacter) {
    Opened utf8("UTF-8", "ISO-8859-1");
    ASSERT_TRUE(utf8.charset.active);
    EXPECT_EQ(takeEach(utf8.charset, "\xC3\xA9"), (Pieces{"", "\xE9"}));
    EXPECT_FALSE(utf8.charset.dropped);
    EXPECT_EQ(takeEach(utf8.charset, "\xC3\x41"), (Pieces{"", "A"}));
    EXPECT_TRUE(std::exchange(utf8.charset.dropped, false));
    EXPECT_EQ(takeEach(utf8.charset, "\xE2\x82\xAC!"), (Pieces{"", "", "", "!"}));
    // Each dropped character is due a bell.
    EXPECT_TRUE(std::exchange(utf8.charset.dropped, false));
    EXPECT_EQ(takeEach(utf8.charset, "\xE2\x82\r"), (Pieces{"", "", "\r"}));
    EXPECT_TRUE(std::exchange(utf8.charset.dropped, false));
    EXPECT_EQ(takeEach(utf8.charset, "\xA9\xC3"), (Pieces{"", ""}));
    dropPendingCallerBytes(utf8.charset);
    EXPECT_EQ(takeEach(utf8.charset, "\xA9"), (Pieces{""}));
    EXPECT_EQ(forCaller(utf8.charset, "Jos\xE9", TextRules::singleByte), "Jos\xC3\xA9");
}

// What the caller's set cannot show is a '?' in each cell the character
// takes: one for "€" and for a byte that is no character (shown as U+FFFD),
// two for a wide one, none for a combining one behind its letter.
TEST(CallerCharset, WhatTheCallersSetLacksIsAQuestionMarkACell) {
    // The cells are the C library's, in a UTF-8 locale.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    Opened cp437("CP437", "UTF-8");
    EXPECT_EQ(forCaller(cp437.charset, "5 \xE2\x82\xAC"), "5 ?");
    EXPECT_EQ(forCaller(cp437.charset, "\xE5\xB1\xB1."), "??.");
    EXPECT_EQ(forCaller(cp437.charset, "Jose\xCC\x81!"), "Jose!");
    EXPECT_EQ(forCaller(cp437.charset, "\xEF\xBF\xBD"), "?");
    (void)std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(CallerCharset, KnownSetsAndWhenNothingIsConverted) {
    EXPECT_TRUE(knownCallerCharset("CP437"));
    EXPECT_TRUE(knownCallerCharset("utf8"));
    EXPECT_FALSE(knownCallerCharset("no-such-set"));
    EXPECT_FALSE(knownCallerCharset("UTF-16"));  // ASCII is not ASCII there
    EXPECT_FALSE(knownCallerCharset("CP437//TRANSLIT"));
    CallerCharset charset;
    EXPECT_FALSE(openCallerCharset(charset, "no-such-set", "UTF-8"));
    // The C locale's text is bytes as typed; the same set needs nothing.
    for (const char* locale : {"ANSI_X3.4-1968", "utf8"}) {
        ASSERT_TRUE(openCallerCharset(charset, "UTF-8", locale));
        EXPECT_FALSE(charset.active) << locale;
        EXPECT_EQ(takeEach(charset, "\x82"), (Pieces{"\x82"}));
    }
    closeCallerCharset(charset);
}

// The key decoder reads the caller's bytes through the set: a CP437 "é" is
// one character key, and a marked 0xFF (PARMRK) is CP437's 0xFF.
TEST(CallerCharset, KeysDecodeFromTheCallersSet) {
    Opened cp437("CP437", "UTF-8");
    KeyDecoder decoder{TextRules::utf8Cells};
    decoder.charset = &cp437.charset;
    decoder.marking = ByteMarking::breakAndFF;
    std::vector<KeyPress> keys;
    for (const char b : std::string_view("\x82\x1b[D\xFF\xFF"))
        feedKeyByte(decoder, static_cast<unsigned char>(b), keys);
    flushPendingKeys(decoder, keys);
    ASSERT_EQ(keys.size(), 3U);
    EXPECT_EQ(keys[0].key, Key::character);
    EXPECT_EQ(keys[0].text(), "\xC3\xA9");
    EXPECT_EQ(keys[1].key, Key::left);
    EXPECT_EQ(keys[2].text(), "\xC2\xA0");
}

}  // namespace
}  // namespace mvgen
