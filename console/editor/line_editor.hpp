#pragma once

// The line editor's model: the state of one typed answer and what each key
// does to it. What the terminal shows of it is the view's (line_view.hpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

enum class EditMode { overtype, insert };

struct LineEditor {
    explicit LineEditor(TextRules textRules) : rules(textRules) {}
    std::string text;                   // the line's bytes
    std::vector<std::uint8_t> lengths;  // byte length of each character
    std::size_t position = 0;           // edit position, in characters
    EditMode mode = EditMode::overtype;
    TextRules rules;  // how the bytes form characters: the run's, as for every answer
};

enum class EditOutcome {
    unchanged,       // the key does nothing here
    moved,           // only the edit position changed
    edited,          // the text changed from `firstChanged` on
    refused,         // the line would pass 255 bytes: beep
    lineEnded,       // Enter
    breakRequested,  // Ctrl+C
};

struct EditResult {
    EditOutcome outcome = EditOutcome::unchanged;
    std::size_t firstChanged = 0;  // first character whose cell must be drawn again
    bool beep = false;             // part of the key was refused: the line filled up
};

// Applies one key to the line. Keeps the line at most 255 bytes, free of
// control bytes, and the edit position within it.
EditResult applyKey(LineEditor& editor, const KeyPress& key);

// Starts an empty line with `text` as if it had been typed, character by
// character: the cursor behind it, still in overtype mode. The line's rules
// hold for it as for typing: control bytes are left out, and the characters
// that would pass 255 bytes are refused. The result tells the view what to
// draw, as a key's does: the line from its start, or nothing.
EditResult startLine(LineEditor& editor, std::string_view text);

// Number of characters in the line.
inline std::size_t characterTotal(const LineEditor& editor) { return editor.lengths.size(); }

// Offset in the text of the character with this index (the text's size for
// the character total).
std::size_t byteOffset(const LineEditor& editor, std::size_t characterIndex);

// The bytes of characters [first, last) of the line.
std::string_view characterBytes(const LineEditor& editor, std::size_t first, std::size_t last);

}  // namespace mvgen
