#include "console/editor/text.hpp"

namespace mvgen {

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

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += characterLengthAt(text, offset)) {
        ++count;
    }
    return count;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
        offset += characterLengthAt(text, offset);
    }
    return text.substr(0, offset);
}

std::string foldUpper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

}  // namespace mvgen
