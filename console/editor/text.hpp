#pragma once

// Characters of answer text: a valid UTF-8 sequence is one character, any
// other byte is one character of its own. Each character takes one column.

#include <cstddef>
#include <string>
#include <string_view>

namespace mvgen {

// Length in bytes of the character that starts at `offset` (at least 1).
std::size_t characterLengthAt(std::string_view text, std::size_t offset);

// Length in bytes of the valid UTF-8 sequence of 2 to 4 bytes that starts the
// text, or 0 when the text does not start with one.
std::size_t utf8SequenceLength(std::string_view text);

// Whether a byte can start a UTF-8 sequence of two or more bytes.
bool isUtf8LeadByte(unsigned char byte);

// Whether the bytes are the beginning, but not the whole, of a valid UTF-8
// character: more bytes could still complete it.
bool isUtf8Prefix(std::string_view bytes);

// Number of characters (and so columns) in the text.
std::size_t characterCount(std::string_view text);

// The first `count` characters of the text, never splitting a character.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// A byte that never belongs in an answer: below 0x20, or 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Returns a copy with "a" to "z" replaced by capitals; nothing else changes.
std::string foldUpper(std::string_view text);

}  // namespace mvgen
