#pragma once

// Key decoding: turns the bytes a terminal sends into key presses.
//
// Recognised sequences (xterm, VT220, rxvt, the Linux console, tmux, screen):
//   ESC [ A / B / C / D, ESC O A..D        arrows (any modifier parameters)
//   ESC [ H, ESC [ F, ESC O H, ESC O F     Home, End
//   ESC [ 1 ~, ESC [ 7 ~                   Home
//   ESC [ 4 ~, ESC [ 8 ~                   End
//   ESC [ 2 ~                              Ins
//   ESC [ 3 ~                              Del
// Any other control sequence (CSI, SS3, Linux console ESC [ [ x, rxvt's
// "$"/"^"/"@" endings) is consumed whole as an unknown key. ESC followed by
// any other byte is a lone Esc and then that byte. A lone ESC at the end of
// what arrived is told from the start of a sequence by the caller's timeout
// (see flushPendingKeys). A LF or NUL that directly follows a CR, before that
// timeout, belongs to the CR's Enter and gives no key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    escape,   // a lone Esc
    unknown,  // a sequence that names no key of ours, consumed whole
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

// What the decoder has seen of a key that is not complete yet.
struct KeyDecoder {
    std::string pending;
    // The latest key was a CR: a LF or NUL right behind it is the rest of
    // that Enter (telnet clients send Enter as CR LF or CR NUL), not a key.
    bool afterCarriageReturn = false;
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
inline bool keyPending(const KeyDecoder& decoder) {
    return !decoder.pending.empty() || decoder.afterCarriageReturn;
}

}  // namespace mvgen
