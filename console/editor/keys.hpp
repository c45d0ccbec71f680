#pragma once

// Key decoding: turns the bytes a terminal sends into key presses.
//
// Recognised sequences, whatever the terminal (xterm, VT220, rxvt, the Linux
// console, tmux, screen, and the emulations of common comms programs):
//   ESC [ A / B / C / D, ESC O A..D        arrows (any modifier parameters)
//   ESC [ H, ESC [ F, ESC O H, ESC O F     Home, End
//   ESC [ K                                End (ANSI-BBS clients)
//   ESC [ 1 ~, ESC [ 7 ~                   Home
//   ESC [ 4 ~, ESC [ 8 ~                   End
//   ESC [ 2 ~, ESC [ @, ESC [ L            Ins
//   ESC [ 3 ~, ESC 0x7F                    Del
//   0x08, 0x7F                             Backspace
// Before these, the key sequences that the terminal's own entry names
// (TerminalCapabilities): where the entry gives bytes to a key, they are
// that key (a cons25 console's 0x7F is Del).
// Any other control sequence (CSI, SS3, Linux console ESC [ [ x, rxvt's
// "$"/"^"/"@" endings) is consumed whole as an unknown key. ESC followed by
// any other byte is a lone Esc and then that byte. A lone ESC at the end of
// what arrived is told from the start of a sequence by the caller's timeout
// (see keyWaitMs and flushPendingKeys). A LF or NUL that directly follows a
// CR, before that timeout, belongs to the CR's Enter and gives no key.
//
// A terminal that marks what it received (PARMRK) sends a BREAK on the line
// as 0xFF 0x00 0x00 and a received 0xFF byte as 0xFF 0xFF; a decoder told so
// turns the first into the serialBreak key and the second back into the byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/capabilities.hpp"
#include "console/editor/charset.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

enum class Key : std::uint16_t {
    // 0x00 to 0xFF: that single byte (control bytes, ASCII, stray bytes).
    // The bytes that the line editor gives a meaning are named here.
    ctrlA = 0x01,
    ctrlC = 0x03,
    ctrlE = 0x05,
    backspaceControl = 0x08,
    tab = 0x09,
    ctrlK = 0x0B,
    enter = 0x0D,
    ctrlU = 0x15,
    ctrlBackslash = 0x1C,  // the break key
    deleteByte = 0x7F,
    // A complete UTF-8 sequence of two to four bytes, held in KeyPress::bytes.
    character = 0x100,
    up,
    down,
    left,
    right,
    home,
    end,
    insert,
    del,
    escape,       // a lone Esc
    unknown,      // a sequence that names no key of ours, consumed whole
    serialBreak,  // a BREAK condition on a serial line
};

struct KeyPress {
    Key key = Key::unknown;
    std::array<char, 4> bytes{};  // the character's bytes, for bytes and characters
    std::uint8_t length = 0;

    std::string_view text() const { return {bytes.data(), length}; }
};

// A byte key, with its byte as the text.
KeyPress byteKey(unsigned char byte);

// The most bytes the decoder holds of a key that is not complete yet; a
// longer control sequence is consumed without keeping its middle.
inline constexpr std::size_t maxPendingKeyBytes = 32;

// Whether the terminal marks a BREAK and a 0xFF byte in what it sends.
enum class ByteMarking : std::uint8_t { none, breakAndFF };

// What the decoder has seen of a key that is not complete yet.
struct KeyDecoder {
    explicit KeyDecoder(TextRules textRules) : rules(textRules) {}
    std::string pending;
    // Bytes from 0x80 up form UTF-8 characters, or (singleByte) are each a
    // character of their own: the run's rules, as for every answer.
    TextRules rules;
    // The key sequences of the terminal's entry; null for none.
    const TerminalCapabilities* terminal = nullptr;
    // The caller's character set, turned into the locale's before the
    // bytes are decoded; null: the locale's.
    CallerCharset* charset = nullptr;
    std::string converted;  // the locale's bytes of the latest caller's byte
    // The latest key was a CR: a LF or NUL right behind it is the rest of
    // that Enter (telnet clients send Enter as CR LF or CR NUL), not a key.
    bool afterCarriageReturn = false;
    ByteMarking marking = ByteMarking::none;
    std::uint8_t markBytes = 0;  // bytes of a mark (0xFF, 0xFF 0x00) seen so far
};

// Feeds one byte and appends every key it completes. A byte that cannot
// continue the pending sequence ends it (a lone Esc, a torn sequence as
// unknown, or the stray bytes of a broken UTF-8 character, each a key of its
// own), and is then decoded afresh.
void feedKeyByte(KeyDecoder& decoder, unsigned char byte, std::vector<KeyPress>& keys);

// Called when no byte followed in time: a lone ESC becomes Esc, a torn
// sequence becomes unknown, an unfinished UTF-8 character becomes its bytes,
// and a LF or NUL that comes later is a key of its own again.
void flushPendingKeys(KeyDecoder& decoder, std::vector<KeyPress>& keys);

// Whether the decoder waits for more bytes of a key, the end of an Enter
// included.
inline bool callerBytesPending(const KeyDecoder& decoder) {
    return decoder.charset != nullptr && !decoder.charset->pending.empty();
}
inline bool keyPending(const KeyDecoder& decoder) {
    return !decoder.pending.empty() || decoder.markBytes != 0 || decoder.afterCarriageReturn ||
           callerBytesPending(decoder);
}

// How long to wait for the rest of a key before flushPendingKeys, in
// milliseconds; -1 (no limit) when nothing is pending. A lone Esc takes
// effect within 150 ms, yet keys whose bytes arrive 100 ms apart (a slow or
// bursty network) still decode; once "Esc [" or "Esc O" has come, the rest
// of the sequence is surely on its way and is given longer. The LF or NUL
// of an Enter comes right behind its CR, in the same packet.
inline constexpr int loneEscapeWaitMs = 130;
inline constexpr int sequenceRestWaitMs = 300;
inline constexpr int enterRestWaitMs = 50;
int keyWaitMs(const KeyDecoder& decoder);

// Whether the key breaks at every wait: Ctrl+\ and a serial BREAK.
inline bool isBreakKey(const KeyPress& press) {
    return press.key == Key::ctrlBackslash || press.key == Key::serialBreak;
}

}  // namespace mvgen
