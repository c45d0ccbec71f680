#pragma once

// The line editor: the state of one typed answer and what each key does to
// it (pure), and the bytes that bring the terminal's copy of the line up to
// date after each key (pure as well; the console writes them).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/screen.hpp"

namespace mvgen {

inline constexpr std::size_t maxAnswerBytes = 255;

enum class EditMode { overtype, insert };

struct LineEditor {
    std::string text;                   // the line's bytes
    std::vector<std::uint8_t> lengths;  // byte length of each character
    std::size_t position = 0;           // edit position, in characters
    EditMode mode = EditMode::overtype;
};

enum class EditOutcome {
    unchanged,  // the key does nothing here
    moved,      // only the edit position changed
    edited,     // the text changed from `firstChanged` on
    refused,    // the line would pass 255 bytes: beep
    lineEnded,  // Enter
    breakNow,   // Ctrl+C
};

struct EditResult {
    EditOutcome outcome = EditOutcome::unchanged;
    std::size_t firstChanged = 0;  // first character whose cell must be drawn again
    bool beep = false;             // part of the key was refused: the line filled up
};

// Applies one key to the line. Keeps the line at most 255 bytes, free of
// control bytes, and the edit position within it.
EditResult applyKey(LineEditor& editor, const KeyPress& key);

// Number of characters in the line.
inline std::size_t characterTotal(const LineEditor& editor) { return editor.lengths.size(); }

// What the terminal shows of the line, and where its cursor stands. Cells
// are counted from column 1 of the row on which the answer began; the first
// character stands in cell `startCell` (the prompt fills the cells before).
struct LineView {
    int startCell = 0;
    int cursorCell = 0;           // logical cell of the cursor
    bool pendingWrap = false;     // the cursor waits at column 80 of the row before
    int rowsShown = 1;            // rows from the first that exist on the screen
    std::size_t shownLength = 0;  // characters the screen shows
    // What the screen shows of the line, to tell an edit that only shifted
    // the rest of the line from one that changed it.
    std::string shownText;
    std::vector<std::uint8_t> shownLengths;
};

// The view of an empty answer that begins at the screen's cursor.
LineView startLineView(const ScreenModel& screen);

// Appends the bytes that make the screen show the edited line, redrawing
// from `firstChanged` on (pass the line's length when only the cursor
// moved), and leave the cursor at the edit position.
void appendLineUpdate(LineView& view, const LineEditor& editor, std::size_t firstChanged,
                      std::string& out);

// Moves the cursor behind the last character (for Enter and break).
void appendMoveToLineEnd(LineView& view, const LineEditor& editor, std::string& out);

// The screen model that holds after the cursor left the line where it is.
ScreenModel screenAfterLine(const LineView& view, OutputKind kind);

}  // namespace mvgen
