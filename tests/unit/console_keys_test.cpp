// Key decoding: the byte sequences of xterm, VT220, rxvt, the Linux console,
// tmux/screen and ANSI-BBS clients, unknown and torn sequences, lone Esc,
// UTF-8 characters.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"

namespace mvgen {
namespace {

// A key as a short name, so that tables and failures read plainly.
std::string name(const KeyPress& press) {
    switch (press.key) {
    case Key::character: return "char:" + std::string(press.text());
    case Key::up: return "up";
    case Key::down: return "down";
    case Key::left: return "left";
    case Key::right: return "right";
    case Key::home: return "home";
    case Key::end: return "end";
    case Key::insert: return "ins";
    case Key::del: return "del";
    case Key::escape: return "esc";
    case Key::unknown: return "unknown";
    case Key::serialBreak: return "BREAK";
    default: break;
    }
    const auto code = static_cast<unsigned>(press.key);
    if (code >= 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "0x";
    text += hex[code >> 4];
    text += hex[code & 15];
    return text;
}

std::vector<std::string> names(const std::vector<KeyPress>& keys) {
    std::vector<std::string> result;
    for (const KeyPress& k : keys) result.push_back(name(k));
    return result;
}

// Feeds the bytes one by one and lets the timeout pass at the end.
std::vector<std::string> decode(std::string_view bytes, bool flush = true,
                                ByteMarking marking = ByteMarking::none) {
    KeyDecoder decoder{TextRules::utf8Columns};
    decoder.marking = marking;
    std::vector<KeyPress> keys;
    for (const char c : bytes) feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
    if (flush) flushPendingKeys(decoder, keys);
    EXPECT_FALSE(flush && keyPending(decoder));
    return names(keys);
}

using Names = std::vector<std::string>;

struct SequenceCase {
    std::string_view terminal;
    std::string_view bytes;
    std::string_view key;
};

constexpr SequenceCase sequenceCases[] = {
    // xterm, normal cursor mode.
    {"xterm", "\x1b[A", "up"},
    {"xterm", "\x1b[B", "down"},
    {"xterm", "\x1b[C", "right"},
    {"xterm", "\x1b[D", "left"},
    {"xterm", "\x1b[H", "home"},
    {"xterm", "\x1b[F", "end"},
    {"xterm", "\x1b[2~", "ins"},
    {"xterm", "\x1b[3~", "del"},
    // xterm, application cursor mode.
    {"xterm", "\x1bOA", "up"},
    {"xterm", "\x1bOB", "down"},
    {"xterm", "\x1bOC", "right"},
    {"xterm", "\x1bOD", "left"},
    {"xterm", "\x1bOH", "home"},
    {"xterm", "\x1bOF", "end"},
    // xterm with modifiers (Shift, Alt, Ctrl).
    {"xterm", "\x1b[1;5C", "right"},
    {"xterm", "\x1b[1;5D", "left"},
    {"xterm", "\x1b[1;2A", "up"},
    {"xterm", "\x1b[1;3B", "down"},
    {"xterm", "\x1b[1;5H", "home"},
    {"xterm", "\x1b[1;2F", "end"},
    {"xterm", "\x1b[3;5~", "del"},
    {"xterm", "\x1b[2;2~", "ins"},
    {"xterm", "\x1bO5C", "right"},  // old xterm: SS3 with a modifier
    // VT220: Find, Select, Insert Here, Remove.
    {"vt220", "\x1b[1~", "home"},
    {"vt220", "\x1b[4~", "end"},
    {"vt220", "\x1b[2~", "ins"},
    {"vt220", "\x1b[3~", "del"},
    // rxvt.
    {"rxvt", "\x1b[7~", "home"},
    {"rxvt", "\x1b[8~", "end"},
    {"rxvt", "\x1b[7$", "unknown"},  // Shift+Home
    {"rxvt", "\x1b[7^", "unknown"},  // Ctrl+Home
    {"rxvt", "\x1b[3$", "unknown"},  // Shift+Del
    {"rxvt", "\x1b[2@", "unknown"},  // Ctrl+Shift+Ins
    {"rxvt", "\x1b[a", "unknown"},   // Shift+Up
    {"rxvt", "\x1bOa", "unknown"},   // Ctrl+Up
    // The Linux console.
    {"linux", "\x1b[1~", "home"},
    {"linux", "\x1b[4~", "end"},
    {"linux", "\x1b[2~", "ins"},
    {"linux", "\x1b[3~", "del"},
    {"linux", "\x1b[A", "up"},
    {"linux", "\x1b[[A", "unknown"},  // F1
    {"linux", "\x1b[[E", "unknown"},  // F5
    {"linux", "\x1b[G", "unknown"},   // keypad 5
    // tmux and screen (TERM=screen).
    {"screen", "\x1b[1~", "home"},
    {"screen", "\x1b[4~", "end"},
    {"screen", "\x1bOA", "up"},
    {"screen", "\x1bOD", "left"},
    // The ANSI and VT102 emulations of comms programs, whatever TERM says.
    {"ansi", "\x1b[@", "ins"},
    {"ansi", "\x1b[L", "ins"},
    {"ansi", "\x1b\x7f", "del"},
    // ANSI-BBS clients, whatever TERM says.
    {"syncterm", "\x1b[H", "home"},
    {"syncterm", "\x1b[K", "end"},
    {"syncterm", "\x1b[@", "ins"},
    // Other keys: unknown, consumed whole.
    {"xterm", "\x1b[15~", "unknown"},     // F5
    {"xterm", "\x1b[24;5~", "unknown"},   // Ctrl+F12
    {"xterm", "\x1b[5~", "unknown"},      // Page Up
    {"xterm", "\x1b[6~", "unknown"},      // Page Down
    {"xterm", "\x1bOP", "unknown"},       // F1
    {"xterm", "\x1bOS", "unknown"},       // F4
    {"xterm", "\x1b[Z", "unknown"},       // Shift+Tab
    {"xterm", "\x1b[E", "unknown"},       // keypad 5
    {"xterm", "\x1b[200~", "unknown"},    // bracketed paste start
    {"xterm", "\x1b[201~", "unknown"},    // bracketed paste end
    {"xterm", "\x1b[?1;2c", "unknown"},   // a device attributes answer
    {"xterm", "\x1b[12;40R", "unknown"},  // a cursor position report
    {"xterm", "\x1b[ q", "unknown"},      // an intermediate byte
    {"alt", "\x1b[", "unknown"},          // Alt+[ (torn at the timeout)
    {"alt", "\x1bO", "unknown"},          // Alt+O (torn at the timeout)
};

TEST(KeyDecoding, SequenceTable) {
    for (const SequenceCase& c : sequenceCases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + std::string(c.bytes.substr(1)));
        // The whole sequence, then a byte that must come out on its own:
        // the sequence was consumed whole and nothing else with it.
        EXPECT_EQ(decode(std::string(c.bytes) + "\r"), (Names{std::string(c.key), "0x0d"}));
        if (c.terminal != "alt") {
            EXPECT_EQ(decode(std::string(c.bytes) + "z"), (Names{std::string(c.key), "z"}));
        }
        // Alone, the key is complete without any timeout ...
        const Names alone = decode(c.bytes, false);
        if (c.terminal != "alt") {
            EXPECT_EQ(alone, Names{std::string(c.key)});
        }
        // ... and twice in a row gives two keys.
        EXPECT_EQ(decode(std::string(c.bytes) + std::string(c.bytes)),
                  (Names{std::string(c.key), std::string(c.key)}));
    }
}

TEST(KeyDecoding, PlainBytes) {
    EXPECT_EQ(decode("aZ1 ~"), (Names{"a", "Z", "1", " ", "~"}));
    EXPECT_EQ(decode("\n\r\t\b\x7f\x03\x1c"),
              (Names{"0x0a", "0x0d", "0x09", "0x08", "0x7f", "0x03", "0x1c"}));
    EXPECT_EQ(decode(std::string(1, '\0')), Names{"0x00"});
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, '\r', keys);
    ASSERT_EQ(keys.size(), 1U);
    EXPECT_EQ(keys[0].key, Key::enter);
    EXPECT_EQ(keys[0].text(), "\r");
}

TEST(KeyDecoding, LineFeedOrNulRightBehindCarriageReturnEndsThatEnter) {
    using namespace std::string_literals;
    const struct {
        std::string_view what;
        std::string bytes;
        Names keys;
    } cases[] = {
        {"CR LF", "\r\n", {"0x0d"}},
        {"CR NUL", "\r\0"s, {"0x0d"}},
        {"a line feed on its own", "a\n", {"a", "0x0a"}},
        {"a NUL on its own", "a\0"s, {"a", "0x00"}},
        {"only the first byte behind the CR", "\r\n\n", {"0x0d", "0x0a"}},
        {"CR LF twice", "\r\nY\r\n", {"0x0d", "Y", "0x0d"}},
        {"the second of two CRs", "\r\r\n", {"0x0d", "0x0d"}},
        {"LF before CR", "\n\r", {"0x0a", "0x0d"}},
        {"a key in between", "\ra\n", {"0x0d", "a", "0x0a"}},
        {"a CR that ends a torn sequence", "\x1b[\r\n", {"unknown", "0x0d"}},
        {"a CR behind a lone Esc", "\x1b\r\0"s, {"esc", "0x0d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.bytes), c.keys);
    }
    // The CR's Enter is complete at once; the LF that comes after the
    // timeout is a key of its own.
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, '\r', keys);
    EXPECT_EQ(names(keys), Names{"0x0d"});
    EXPECT_TRUE(keyPending(decoder));
    flushPendingKeys(decoder, keys);
    EXPECT_FALSE(keyPending(decoder));
    feedKeyByte(decoder, '\n', keys);
    EXPECT_EQ(names(keys), (Names{"0x0d", "0x0a"}));
}

TEST(KeyDecoding, LoneEscapeAfterTheTimeout) {
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, 0x1B, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(keyPending(decoder));
    flushPendingKeys(decoder, keys);
    EXPECT_EQ(names(keys), Names{"esc"});
    EXPECT_FALSE(keyPending(decoder));
    // Nothing pending: the flush adds nothing.
    flushPendingKeys(decoder, keys);
    EXPECT_EQ(keys.size(), 1U);
    // A second lone Esc, told by its own timeout.
    feedKeyByte(decoder, 0x1B, keys);
    flushPendingKeys(decoder, keys);
    EXPECT_EQ(names(keys), (Names{"esc", "esc"}));
}

TEST(KeyDecoding, EscapeFollowedByAControlByte) {
    // ESC and a control byte: the ESC was a lone Esc, the byte is its own key.
    EXPECT_EQ(decode("\x1b\r"), (Names{"esc", "0x0d"}));
    EXPECT_EQ(decode("\x1b\x03"), (Names{"esc", "0x03"}));
    EXPECT_EQ(decode("\x1b\t"), (Names{"esc", "0x09"}));
    // ESC ESC: the first is a lone Esc, the second may start a sequence.
    EXPECT_EQ(decode("\x1b\x1b[A"), (Names{"esc", "up"}));
    EXPECT_EQ(decode("\x1b\x1b"), (Names{"esc", "esc"}));
    // ESC and a printable byte (Esc typed quickly before a key, or what an
    // Alt chord sends): Esc, then that key.
    EXPECT_EQ(decode("\x1bx"), (Names{"esc", "x"}));
    EXPECT_EQ(decode("\x1b "), (Names{"esc", " "}));
    EXPECT_EQ(decode("\x1b~abc"), (Names{"esc", "~", "a", "b", "c"}));
    // ESC and a byte that is not ASCII.
    EXPECT_EQ(decode("\x1b\xC3\xA9"), (Names{"esc", "char:\xC3\xA9"}));
}

// The keys of the terminal's own entry come first: where it gives a key
// bytes that read otherwise by default, the entry wins.
TEST(KeyDecoding, EntryKeysWin) {
    TerminalCapabilities cons25;  // as its terminfo entry names its keys
    cons25.keyDelete = "\x7f";
    cons25.keyBackspace = "\x08";
    cons25.keyInsert = "\x1b[L";
    cons25.keyHome = "\x1b[H";
    TerminalCapabilities odd;  // an entry with a Home the defaults do not know
    odd.keyHome = "\x1b[~";
    odd.keyEnd = "\x1bqz";
    odd.keyInsert = "\x03";  // Ctrl+C stays the break while typing
    struct Case {
        const TerminalCapabilities* terminal;
        std::string_view bytes;
        Names keys;
    };
    const Case cases[] = {
        {&cons25, "\x7f", {"del"}},
        {&cons25, "\x08", {"0x08"}},
        {&cons25, "\x1b[L", {"ins"}},
        {&cons25, "\x1b[3~", {"del"}},
        {nullptr, "\x7f", {"0x7f"}},
        {&odd, "\x1b[~", {"home"}},
        {&odd, "\x1bqz", {"end"}},
        {&odd, "\x03", {"0x03"}},
        {nullptr, "\x1bqz", {"esc", "q", "z"}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder{TextRules::utf8Columns};
        decoder.terminal = c.terminal;
        std::vector<KeyPress> keys;
        for (const char b : c.bytes) feedKeyByte(decoder, static_cast<unsigned char>(b), keys);
        flushPendingKeys(decoder, keys);
        EXPECT_EQ(names(keys), c.keys) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoding, SingleByteLocaleTakesEveryByteAsACharacter) {
    KeyDecoder decoder{TextRules::utf8Columns};
    decoder.rules = TextRules::singleByte;
    std::vector<KeyPress> keys;
    for (const char b : std::string_view("Jos\xE9\xC3\xA9")) {
        feedKeyByte(decoder, static_cast<unsigned char>(b), keys);
    }
    EXPECT_FALSE(keyPending(decoder));
    EXPECT_EQ(names(keys), (Names{"J", "o", "s", "0xe9", "0xc3", "0xa9"}));
}

TEST(KeyDecoding, TornSequences) {
    // The rest of the sequence never came: unknown at the timeout, and the
    // bytes that come later are keys of their own.
    EXPECT_EQ(decode("\x1b["), Names{"unknown"});
    EXPECT_EQ(decode("\x1b[1"), Names{"unknown"});
    EXPECT_EQ(decode("\x1b[1;5"), Names{"unknown"});
    EXPECT_EQ(decode("\x1b[["), Names{"unknown"});
    EXPECT_EQ(decode("\x1bO"), Names{"unknown"});
    EXPECT_EQ(decode("\x1bO5"), Names{"unknown"});
    // A byte that cannot continue a sequence ends it and counts on its own.
    EXPECT_EQ(decode("\x1b[\r"), (Names{"unknown", "0x0d"}));
    EXPECT_EQ(decode("\x1b[2\x1b[3~"), (Names{"unknown", "del"}));
    EXPECT_EQ(decode("\x1b[1;\x7f"), (Names{"unknown", "0x7f"}));
    EXPECT_EQ(decode("\x1bO\r"), (Names{"unknown", "0x0d"}));
    EXPECT_EQ(decode("\x1bO \x1bOA"), (Names{"unknown", " ", "up"}));
    EXPECT_EQ(decode("\x1b[[\r"), (Names{"unknown", "0x0d"}));
    EXPECT_EQ(decode("\x1b[\xC3\xA9"), (Names{"unknown", "char:\xC3\xA9"}));
    // Torn by a timeout in the middle: the rest are plain keys.
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, 0x1B, keys);
    feedKeyByte(decoder, '[', keys);
    flushPendingKeys(decoder, keys);
    feedKeyByte(decoder, 'A', keys);
    EXPECT_EQ(names(keys), (Names{"unknown", "A"}));
}

TEST(KeyDecoding, EndlessSequencesStayBounded) {
    // A hostile stream: ESC [ and then parameter bytes without end. The
    // sequence is consumed whole when its final byte arrives, and the
    // decoder's memory does not grow with it.
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, 0x1B, keys);
    feedKeyByte(decoder, '[', keys);
    for (int i = 0; i < 100000; ++i) feedKeyByte(decoder, '1', keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(keyPending(decoder));
    EXPECT_LE(decoder.pending.size(), 64U);
    EXPECT_LE(decoder.pending.capacity(), 256U);
    feedKeyByte(decoder, '~', keys);
    feedKeyByte(decoder, 'z', keys);
    EXPECT_EQ(names(keys), (Names{"unknown", "z"}));  // parameter 111...1
    EXPECT_FALSE(keyPending(decoder));

    // Endless modifiers: the first parameter and the final byte decide.
    keys.clear();
    for (const char c : std::string_view("\x1b[1;"))
        feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
    for (int i = 0; i < 100000; ++i) feedKeyByte(decoder, i % 2 == 0 ? '5' : ';', keys);
    EXPECT_LE(decoder.pending.size(), 64U);
    feedKeyByte(decoder, 'C', keys);
    EXPECT_EQ(names(keys), Names{"right"});

    keys.clear();
    feedKeyByte(decoder, 0x1B, keys);
    feedKeyByte(decoder, 'O', keys);
    for (int i = 0; i < 100000; ++i) feedKeyByte(decoder, '5', keys);
    EXPECT_LE(decoder.pending.size(), 64U);
    feedKeyByte(decoder, 'P', keys);
    EXPECT_EQ(names(keys), Names{"unknown"});

    // Torn at the timeout after all that: one unknown key.
    keys.clear();
    feedKeyByte(decoder, 0x1B, keys);
    feedKeyByte(decoder, '[', keys);
    for (int i = 0; i < 100000; ++i) feedKeyByte(decoder, '2', keys);
    flushPendingKeys(decoder, keys);
    EXPECT_EQ(names(keys), Names{"unknown"});
}

TEST(KeyDecoding, LongButValidSequencesStillDecode) {
    // Within the bound, parameters still do not change the key.
    EXPECT_EQ(decode("\x1b[1;1;1;1;1;1;1;5C"), Names{"right"});
    EXPECT_EQ(decode("\x1b[3;5;1;1;1;1;1;1;1~"), Names{"del"});
}

TEST(KeyDecoding, Utf8CharactersWhole) {
    EXPECT_EQ(decode("\xC3\xA9"), Names{"char:\xC3\xA9"});
    EXPECT_EQ(decode("\xE2\x82\xAC"), Names{"char:\xE2\x82\xAC"});
    EXPECT_EQ(decode("\xF0\x9F\x98\x80"), Names{"char:\xF0\x9F\x98\x80"});
    EXPECT_EQ(decode("a\xC3\xA9z"), (Names{"a", "char:\xC3\xA9", "z"}));
    EXPECT_EQ(decode("\xF4\x8F\xBF\xBF"), Names{"char:\xF4\x8F\xBF\xBF"});  // U+10FFFF
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    for (const char c : std::string_view("\xE2\x82\xAC")) {
        feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
    }
    ASSERT_EQ(keys.size(), 1U);
    EXPECT_EQ(keys[0].key, Key::character);
    EXPECT_EQ(keys[0].length, 3U);
    EXPECT_EQ(keys[0].text(), "\xE2\x82\xAC");
}

TEST(KeyDecoding, InvalidBytesEachAKey) {
    // Lone continuation bytes, bytes that never start UTF-8, overlong forms,
    // surrogates, code points beyond U+10FFFF.
    EXPECT_EQ(decode("\x80"), Names{"0x80"});
    EXPECT_EQ(decode("\xBF\x80"), (Names{"0xbf", "0x80"}));
    EXPECT_EQ(decode("\xC0\xAF"), (Names{"0xc0", "0xaf"}));
    EXPECT_EQ(decode("\xC1\xBF"), (Names{"0xc1", "0xbf"}));
    EXPECT_EQ(decode("\xE0\x80\xAF"), (Names{"0xe0", "0x80", "0xaf"}));
    EXPECT_EQ(decode("\xED\xA0\x80"), (Names{"0xed", "0xa0", "0x80"}));
    EXPECT_EQ(decode("\xF4\x90\x80\x80"), (Names{"0xf4", "0x90", "0x80", "0x80"}));
    EXPECT_EQ(decode("\xF5\x80"), (Names{"0xf5", "0x80"}));
    EXPECT_EQ(decode("\xFE\xFF"), (Names{"0xfe", "0xff"}));
    // A broken character: its lead byte alone, and the byte that broke it
    // decoded afresh.
    EXPECT_EQ(decode("\xC3z"), (Names{"0xc3", "z"}));
    EXPECT_EQ(decode("\xE2\x82z"), (Names{"0xe2", "0x82", "z"}));
    EXPECT_EQ(decode("\xE2\x82\xC3\xA9"), (Names{"0xe2", "0x82", "char:\xC3\xA9"}));
    EXPECT_EQ(decode("\xC3\x1b[A"), (Names{"0xc3", "up"}));
    // Unfinished at the timeout: each byte a key.
    EXPECT_EQ(decode("\xF0\x9F\x98"), (Names{"0xf0", "0x9f", "0x98"}));
    KeyDecoder decoder{TextRules::utf8Columns};
    std::vector<KeyPress> keys;
    feedKeyByte(decoder, 0xC3, keys);
    EXPECT_TRUE(keyPending(decoder));
    EXPECT_TRUE(keys.empty());
}

TEST(KeyDecoding, BracketedPasteIsTextBetweenTwoUnknownKeys) {
    EXPECT_EQ(decode("\x1b[200~ab\r\x1b[201~"), (Names{"unknown", "a", "b", "0x0d", "unknown"}));
}

// A stream with every kind of key, torn pieces and noise.
std::string mixedStream(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"a",
                                                    "Z",
                                                    " ",
                                                    "\r",
                                                    "\n",
                                                    "\t",
                                                    "\x7f",
                                                    "\b",
                                                    "\x03",
                                                    "\x1b[A",
                                                    "\x1bOB",
                                                    "\x1b[1;5C",
                                                    "\x1b[H",
                                                    "\x1b[F",
                                                    "\x1bOH",
                                                    "\x1b[1~",
                                                    "\x1b[4~",
                                                    "\x1b[7~",
                                                    "\x1b[8~",
                                                    "\x1b[2~",
                                                    "\x1b[3~",
                                                    "\x1b[15~",
                                                    "\x1b[[A",
                                                    "\x1bOP",
                                                    "\x1b[200~",
                                                    "\x1b",
                                                    "\x1b[",
                                                    "\x1b[1;",
                                                    "\x1bO",
                                                    "\x1bx",
                                                    "\x1b\x31",
                                                    "\xC3\xA9",
                                                    "\xE2\x82\xAC",
                                                    "\xF0\x9F\x98\x80",
                                                    "\xC3",
                                                    "\xE2\x82",
                                                    "\x80",
                                                    "\xFF",
                                                    std::string(1, '\0'),
                                                    "\x1b\x1b",
                                                    "\x1b\r"};
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string stream;
    for (int i = 0; i < 60; ++i) stream += pieces[pick(random)];
    return stream;
}

TEST(KeyDecoding, OneByteAtATimeGivesTheSameKeysAsChunks) {
    // The terminal may deliver a burst in one read or byte by byte; while no
    // timeout passes, the keys are the same however the bytes are split.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const std::string stream = mixedStream(random);
        const Names whole = decode(stream);

        KeyDecoder decoder{TextRules::utf8Columns};
        std::vector<KeyPress> keys;
        std::size_t offset = 0;
        std::uniform_int_distribution<std::size_t> chunk(1, 9);
        while (offset < stream.size()) {
            const std::size_t size = std::min(chunk(random), stream.size() - offset);
            std::vector<KeyPress> got;  // as the console collects them per read
            for (std::size_t i = 0; i < size; ++i) {
                feedKeyByte(decoder, static_cast<unsigned char>(stream[offset + i]), got);
            }
            keys.insert(keys.end(), got.begin(), got.end());
            offset += size;
        }
        flushPendingKeys(decoder, keys);
        EXPECT_EQ(names(keys), whole) << "seed " << seed;
    }
}

// The bytes less each LF or NUL that directly follows a CR.
std::string withoutEndsOfEnter(std::string_view bytes) {
    std::string kept;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool endOfEnter =
            i > 0 && bytes[i - 1] == '\r' && (bytes[i] == '\n' || bytes[i] == '\0');
        if (!endOfEnter) kept += bytes[i];
    }
    return kept;
}

TEST(KeyDecoding, EveryByteStreamDecodesToKeysThatCoverIt) {
    // Random bytes: no byte is lost or doubled outside escape sequences but
    // the ends of Enter; bytes and characters carry exactly the bytes that
    // came in.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string stream;
        for (int i = 0; i < 400; ++i) stream += static_cast<char>(byte(random));
        stream.erase(std::remove(stream.begin(), stream.end(), '\x1b'), stream.end());
        KeyDecoder decoder{TextRules::utf8Columns};
        std::vector<KeyPress> keys;
        for (const char c : stream) feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
        flushPendingKeys(decoder, keys);
        std::string again;
        for (const KeyPress& k : keys) {
            ASSERT_GE(k.length, 1U);
            again += k.text();
        }
        EXPECT_EQ(again, withoutEndsOfEnter(stream)) << "seed " << seed;
    }
}

// A terminal that marks a BREAK (0xFF 0x00 0x00) and a received 0xFF
// (0xFF 0xFF): the marks are taken out wherever they fall, even inside a
// key's sequence, and everything else decodes as without them.
TEST(MarkedInput, BreakAndDoubledFFDecodeAndOtherBytesStayAsTheyAre) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        Names keys;
    } const cases[] = {
        {"\xff\x00\x00"s, {"BREAK"}},
        {"ab\xff\x00\x00"
         "cd"s,
         {"a", "b", "BREAK", "c", "d"}},
        {"\xff\xff"s, {"0xff"}},
        {"\xff\xff\xff\xff"s, {"0xff", "0xff"}},
        {"\xff\xff\xff\x00\x00"s, {"0xff", "BREAK"}},
        // A byte received with a framing error comes after 0xFF 0x00.
        {"\xff\x00x"s, {"x"}},
        // A BREAK in the middle of a key's sequence ends it.
        {"\x1b[\xff\x00\x00"s, {"unknown", "BREAK"}},
        {"\x1b\xff\x00\x00"s, {"esc", "BREAK"}},
        {"\xc3\xff\x00\x00"s, {"0xc3", "BREAK"}},
        {"\x1b[A\x1c"s, {"up", "0x1c"}},
        // A mark cut short by the timeout.
        {"\xff"s, {"0xff"}},
        {"a\xff\x00"s, {"a", "unknown"}},
        {"\xc3\xa9"s, {"char:\xc3\xa9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.bytes, true, ByteMarking::breakAndFF), c.keys)
            << testing::PrintToString(c.bytes);
    }
    // Unmarked input keeps every byte: 0xFF 0x00 0x00 is three keys.
    EXPECT_EQ(decode("\xff\x00\x00"s), (Names{"0xff", "0x00", "0x00"}));
}

TEST(MarkedInput, BreakKeysAreCtrlBackslashAndTheLineBreakOnly) {
    KeyDecoder decoder{TextRules::utf8Columns};
    decoder.marking = ByteMarking::breakAndFF;
    std::vector<KeyPress> keys;
    for (const char c : std::string("\x1c\xff\x00\x00\x03\x1b[A", 8))
        feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
    ASSERT_EQ(keys.size(), 4U);
    EXPECT_TRUE(isBreakKey(keys[0]));
    EXPECT_TRUE(isBreakKey(keys[1]));
    EXPECT_FALSE(isBreakKey(keys[2]));  // Ctrl+C breaks only while typing
    EXPECT_FALSE(isBreakKey(keys[3]));
}

// A lone Esc takes effect within 150 ms, yet keys whose bytes come 100 ms
// apart decode: the wait for the next byte is longer than that pace, and
// once "Esc [" or "Esc O" has come it is longer still.
TEST(KeyWait, LoneEscWaitsLessThan150MsAndSequencesOutlastA100MsPace) {
    struct Case {
        const char* bytes;
        int atLeast;
        int atMost;
    } const cases[] = {
        {"", -1, -1},          {"\x1b", 101, 150},       {"\x1b[", 101, 10000},
        {"\x1bO", 101, 10000}, {"\x1b[1;5", 101, 10000}, {"\xc3", 101, 10000},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder{TextRules::utf8Columns};
        std::vector<KeyPress> keys;
        for (const char* b = c.bytes; *b != 0; ++b)
            feedKeyByte(decoder, static_cast<unsigned char>(*b), keys);
        const int wait = keyWaitMs(decoder);
        EXPECT_GE(wait, c.atLeast) << testing::PrintToString(c.bytes);
        EXPECT_LE(wait, c.atMost) << testing::PrintToString(c.bytes);
    }
    KeyDecoder marked{TextRules::utf8Columns};
    marked.marking = ByteMarking::breakAndFF;
    std::vector<KeyPress> keys;
    feedKeyByte(marked, 0xFF, keys);
    EXPECT_GT(keyWaitMs(marked), 0);
}

}  // namespace
}  // namespace mvgen
