#pragma once

// Characters of answer text, by the rules of the locale (TextRules); output
// that is no terminal is laid out by rules of its own.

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

// Whether every byte of the text above 0x7F belongs to a valid UTF-8
// sequence.
bool isUtf8Text(std::string_view text);

// How a terminal's text splits into characters and how many cells each
// takes on its screen.
enum class TextRules {
    // Each UTF-8 sequence or stray byte one character of one column: output
    // that is no terminal, whose bytes stay as they always were.
    utf8Columns,
    // A UTF-8 locale: widths from the C library (wcwidth), a wide character
    // two cells, and a combining character (no cells) joins the character
    // before it, so editing never separates them.
    utf8Cells,
    // A single-byte locale (C, POSIX, ISO-8859-x, code pages): every byte
    // is one character of one cell, shown as typed.
    singleByte,
};

// The rules of a locale whose character set has this name (nl_langinfo's
// CODESET): UTF-8 cells for UTF-8; one byte a character for every other
// set, multi-byte ones (EUC, GB18030, Big5) too, since any bytes are text
// by that rule and a terminal of that set shows them as they were typed.
TextRules textRulesOfCodeset(std::string_view codeset);

// Whether the rules read bytes as UTF-8.
constexpr bool readsUtf8(TextRules rules) { return rules != TextRules::singleByte; }

struct CharacterCells {
    std::size_t length = 1;  // bytes, the combining characters after it included
    int cells = 1;           // 1 or 2 (a wide character)
    bool shownAsIs = true;   // false: no character the terminal can show, sent as U+FFFD
};

// The character that starts at `offset` (offset < text.size()).
CharacterCells characterAt(TextRules rules, std::string_view text, std::size_t offset);

// Whether the character is a combining one (no cells of its own), which
// joins the character before it.
bool joinsPreviousCharacter(TextRules rules, std::string_view character);

// Number of characters in the text by the rules.
std::size_t characterCount(TextRules rules, std::string_view text);

// Number of cells the text takes on one long row.
std::size_t cellCount(TextRules rules, std::string_view text);

// The first `count` characters by the rules, never splitting one.
std::string_view firstCharacters(TextRules rules, std::string_view text, std::size_t count);

// A byte that never belongs in an answer: below 0x20, or 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// Returns a copy with "a" to "z" replaced by capitals; nothing else changes.
std::string foldUpper(std::string_view text);

}  // namespace mvgen
