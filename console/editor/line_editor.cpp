#include "console/editor/line_editor.hpp"

#include <algorithm>

#include "console/editor/limits.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

std::size_t byteOffset(const LineEditor& editor, std::size_t characterIndex) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < characterIndex; ++i) offset += editor.lengths[i];
    return offset;
}

std::string_view characterBytes(const LineEditor& editor, std::size_t first, std::size_t last) {
    const std::size_t begin = byteOffset(editor, first);
    return std::string_view(editor.text).substr(begin, byteOffset(editor, last) - begin);
}

namespace {

// Types one character at the edit position, by the current mode.
EditResult typeCharacter(LineEditor& editor, std::string_view bytes) {
    const std::size_t at = editor.position;
    const std::size_t offset = byteOffset(editor, at);
    // A combining character joins the one before it, in overtype as well:
    // it replaces nothing.
    const bool joins = at > 0 && joinsPreviousCharacter(editor.rules, bytes);
    const bool replaces =
        editor.mode == EditMode::overtype && at < characterTotal(editor) && !joins;
    const std::size_t removed = replaces ? editor.lengths[at] : 0;
    if (!fitsInAnswer(editor.text.size() - removed, bytes.size())) {
        return {EditOutcome::refused, at};
    }
    const auto length = static_cast<std::uint8_t>(bytes.size());
    if (replaces) {
        editor.text.replace(offset, removed, bytes);
        editor.lengths[at] = length;
    } else {
        editor.text.insert(offset, bytes);
        editor.lengths.insert(editor.lengths.begin() + static_cast<std::ptrdiff_t>(at), length);
    }
    ++editor.position;
    return {EditOutcome::edited, at};
}

EditResult eraseCharacter(LineEditor& editor, std::size_t at) {
    const std::size_t offset = byteOffset(editor, at);
    editor.text.erase(offset, editor.lengths[at]);
    editor.lengths.erase(editor.lengths.begin() + static_cast<std::ptrdiff_t>(at));
    return {EditOutcome::edited, at};
}

EditResult eraseFrom(LineEditor& editor, std::size_t at) {
    if (at >= characterTotal(editor)) return {EditOutcome::unchanged, at};
    editor.text.erase(byteOffset(editor, at));
    editor.lengths.resize(at);
    editor.position = at;
    return {EditOutcome::edited, at};
}

EditResult moveTo(LineEditor& editor, std::size_t position) {
    if (position == editor.position) return {EditOutcome::unchanged, 0};
    editor.position = position;
    return {EditOutcome::moved, 0};
}

// Types blanks up to the next edit position that is a multiple of 8.
EditResult typeTab(LineEditor& editor) {
    const std::size_t first = editor.position;
    const std::size_t target = first + tabBlanks(first);
    EditResult result{EditOutcome::refused, first};
    while (editor.position < target) {
        if (typeCharacter(editor, " ").outcome == EditOutcome::refused) {
            // Blanks typed before the line filled up stay; the one that did
            // not fit is refused with the beep all the same.
            return editor.position == first ? result : EditResult{EditOutcome::edited, first, true};
        }
    }
    return {EditOutcome::edited, first};
}

// Bytes that arrive as keys of their own (a character torn apart on a slow
// line, say) can join their neighbours into one UTF-8 character, and so can
// the bytes on either side of a deleted character; a combining character
// joins the one before it. The terminal shows them as one character, so the
// line counts them as one too.
void regroupCharacters(LineEditor& editor, EditResult& result) {
    // Characters before the first whose length changed keep their grouping;
    // most edits change none, and then nothing is rebuilt.
    std::size_t first = 0;
    std::size_t offset = 0;
    while (offset < editor.text.size() && first < editor.lengths.size() &&
           characterAt(editor.rules, editor.text, offset).length == editor.lengths[first]) {
        offset += editor.lengths[first];
        ++first;
    }
    if (offset == editor.text.size() && first == editor.lengths.size()) return;
    // The edit position stays behind the bytes it was behind.
    const std::size_t byteAt = byteOffset(editor, editor.position);
    editor.lengths.resize(first);
    while (offset < editor.text.size()) {
        editor.lengths.push_back(
            static_cast<std::uint8_t>(characterAt(editor.rules, editor.text, offset).length));
        offset += editor.lengths.back();
    }
    std::size_t position = 0;
    for (std::size_t at = 0; at < byteAt; ++position) at += editor.lengths[position];
    editor.position = position;
    result.firstChanged = std::min(result.firstChanged, first);
}

EditResult applyKeyToLine(LineEditor& editor, const KeyPress& key) {
    const std::size_t total = characterTotal(editor);
    switch (key.key) {
    case Key::enter: return {EditOutcome::lineEnded, 0};
    case Key::ctrlC: return {EditOutcome::breakRequested, 0};
    case Key::character: return typeCharacter(editor, key.text());
    case Key::backspaceControl:
    case Key::deleteByte:
        if (editor.position == 0) return {EditOutcome::unchanged, 0};
        --editor.position;
        return eraseCharacter(editor, editor.position);
    case Key::del:
        if (editor.position >= total) return {EditOutcome::unchanged, 0};
        return eraseCharacter(editor, editor.position);
    case Key::left: return moveTo(editor, editor.position == 0 ? 0 : editor.position - 1);
    case Key::right:
        // Right at the end of the line types a blank.
        if (editor.position >= total) return typeCharacter(editor, " ");
        return moveTo(editor, editor.position + 1);
    case Key::home:
    case Key::ctrlA: return moveTo(editor, 0);
    case Key::end:
    case Key::ctrlE: return moveTo(editor, total);
    case Key::escape:
    case Key::ctrlU: return eraseFrom(editor, 0);
    case Key::ctrlK: return eraseFrom(editor, editor.position);
    case Key::insert:
        editor.mode = editor.mode == EditMode::overtype ? EditMode::insert : EditMode::overtype;
        return {EditOutcome::unchanged, 0};
    case Key::tab: return typeTab(editor);
    default: break;
    }
    // Any other named key, and any other control byte, does nothing; a
    // byte that is left is a character of its own.
    const auto code = static_cast<unsigned>(key.key);
    if (code > 0xFF || isControlByte(static_cast<unsigned char>(code))) {
        return {EditOutcome::unchanged, 0};
    }
    return typeCharacter(editor, key.text());
}

}  // namespace

EditResult applyKey(LineEditor& editor, const KeyPress& key) {
    EditResult result = applyKeyToLine(editor, key);
    if (result.outcome == EditOutcome::edited) regroupCharacters(editor, result);
    return result;
}

EditResult startLine(LineEditor& editor, std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = characterLengthAt(text, offset);
        KeyPress key = byteKey(static_cast<unsigned char>(text[offset]));
        if (length > 1) {
            key.key = Key::character;
            key.length = static_cast<std::uint8_t>(length);
            text.copy(key.bytes.data(), length, offset);
        }
        offset += length;
        if (length == 1 && isControlByte(static_cast<unsigned char>(key.bytes[0]))) continue;
        if (applyKey(editor, key).outcome == EditOutcome::refused) break;
    }
    if (editor.text.empty()) return {EditOutcome::unchanged, 0};
    return {EditOutcome::edited, 0};
}

}  // namespace mvgen
