#include "console/editor/text.hpp"

#include <cwchar>

namespace mvgen {

namespace {

// The cells of the UTF-8 character of `length` bytes at the start of the
// text, by the C library; -1 for one it cannot show.
int utf8CharacterCells(std::string_view text, std::size_t length) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const std::size_t converted = std::mbrtowc(&wide, text.data(), length, &state);
    // A locale that is no UTF-8 one cannot say; the character is one cell.
    if (converted != length) return 1;
    return ::wcwidth(wide);
}

CharacterCells utf8CellsAt(std::string_view text, std::size_t offset) {
    const std::string_view rest = text.substr(offset);
    const std::size_t sequence = utf8SequenceLength(rest);
    CharacterCells character{1, 1, true};
    if (sequence == 0) {
        // A stray byte stands as U+FFFD; an ASCII character may carry
        // combining characters.
        if (static_cast<unsigned char>(rest[0]) >= 0x80) return CharacterCells{1, 1, false};
    } else {
        const int cells = utf8CharacterCells(rest, sequence);
        // A character the terminal cannot show, or a combining character
        // with nothing before it to join, stands as U+FFFD in a cell of its
        // own.
        if (cells <= 0) return CharacterCells{sequence, 1, false};
        character = CharacterCells{sequence, cells, true};
    }
    while (character.length < rest.size()) {
        const std::string_view next = rest.substr(character.length);
        const std::size_t mark = utf8SequenceLength(next);
        if (mark == 0 || utf8CharacterCells(next, mark) != 0) break;
        character.length += mark;
    }
    return character;
}

}  // namespace

bool joinsPreviousCharacter(TextRules rules, std::string_view character) {
    if (rules != TextRules::utf8Cells) return false;
    const std::size_t sequence = utf8SequenceLength(character);
    return sequence != 0 && utf8CharacterCells(character, sequence) == 0;
}

TextRules textRulesOfCodeset(std::string_view codeset) {
    return codeset == "UTF-8" ? TextRules::utf8Cells : TextRules::singleByte;
}

CharacterCells characterAt(TextRules rules, std::string_view text, std::size_t offset) {
    switch (rules) {
    case TextRules::singleByte: return CharacterCells{1, 1, true};
    case TextRules::utf8Cells: return utf8CellsAt(text, offset);
    case TextRules::utf8Columns: break;
    }
    const std::size_t length = characterLengthAt(text, offset);
    const auto first = static_cast<unsigned char>(text[offset]);
    // U+0080 to U+009F: a terminal takes them for C1 controls.
    const bool c1Control =
        length == 2 && first == 0xC2 && static_cast<unsigned char>(text[offset + 1]) < 0xA0;
    return CharacterCells{length, 1, !(length == 1 && first >= 0x80) && !c1Control};
}

std::size_t characterCount(TextRules rules, std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size();
         offset += characterAt(rules, text, offset).length) {
        ++count;
    }
    return count;
}

std::size_t cellCount(TextRules rules, std::string_view text) {
    std::size_t cells = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const CharacterCells character = characterAt(rules, text, offset);
        cells += static_cast<std::size_t>(character.cells);
        offset += character.length;
    }
    return cells;
}

std::string_view firstCharacters(TextRules rules, std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
        offset += characterAt(rules, text, offset).length;
    }
    return text.substr(0, offset);
}

bool isUtf8LeadByte(unsigned char byte) { return byte >= 0xC2 && byte <= 0xF4; }

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (!isUtf8LeadByte(lead)) return 0;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (text.size() < length) return 0;
    // The second byte's range excludes overlong forms, surrogates and code
    // points above U+10FFFF; the later bytes are plain continuation bytes.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return length;
}

bool isUtf8Prefix(std::string_view bytes) {
    if (bytes.empty() || !isUtf8LeadByte(static_cast<unsigned char>(bytes[0]))) return false;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t wanted = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (bytes.size() >= wanted) return false;
    if (bytes.size() == 1) return true;
    // Filling the rest with the lowest continuation byte keeps a good
    // beginning valid; the second byte's range is already checked.
    std::string padded(bytes);
    padded.append(wanted - bytes.size(), static_cast<char>(0x80));
    return utf8SequenceLength(padded) == wanted;
}

std::size_t characterLengthAt(std::string_view text, std::size_t offset) {
    const std::size_t sequence = utf8SequenceLength(text.substr(offset));
    return sequence == 0 ? 1 : sequence;
}

bool isUtf8Text(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        const std::size_t sequence = utf8SequenceLength(text.substr(offset));
        if (sequence == 0) return false;
        offset += sequence;
    }
    return true;
}

std::string foldUpper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

}  // namespace mvgen
