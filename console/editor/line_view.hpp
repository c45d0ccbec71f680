#pragma once

// The line editor's view: the bytes that bring the terminal's copy of the
// line up to date after each key (pure; the console writes them).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/editor/line_editor.hpp"
#include "console/editor/screen.hpp"

namespace mvgen {

// What the terminal shows of the line, and where its cursor stands. Cells
// are counted from column 1 of the row on which the answer began, `width`
// to a row; the first character stands in cell `startCell` (the prompt
// fills the cells before). A wide character takes two cells and never
// starts in a row's last cell (that cell stays blank); a combining
// character takes none of its own.
struct LineView {
    explicit LineView(TextRules textRules) : rules(textRules) {}
    std::reference_wrapper<const TerminalCapabilities> capabilities = noCapabilities();
    int width = screenWidth;
    LastColumn lastColumn = LastColumn::waits;  // as the screen model's: never unknown
    bool widthIsTerminals = true;               // as the screen model's
    TextRules rules;                            // as the screen model's
    int startCell = 0;
    int cursorCell = 0;        // logical cell of the cursor
    bool pendingWrap = false;  // the cursor waits in the last column of the row before
    int rowsShown = 1;         // rows from the first that exist on the screen
    // A move right found no characters to write again on the way (on a
    // terminal without cursor-right): the update stopped short.
    bool strandedRight = false;
    bool onARowOfItsOwn = false;  // drawn again below, away from its prompt
    bool rowsBelowBlank = false;  // the rows below the first were blank when the line began
    // The line as the screen shows it, to tell an edit that only shifted
    // the rest of the line from one that changed it.
    std::string shownText;
    std::vector<std::uint8_t> shownLengths;
    int shownEnd = 0;  // the cell behind the last character shown
    bool shownOneCellEach = true;
    std::vector<int> shownCells;  // the cell of each character shown, and behind the last
    // The cell of each character of the line being drawn, and behind the last.
    std::vector<int> cells;
};

// Number of characters the screen shows.
inline std::size_t shownCharacters(const LineView& view) { return view.shownLengths.size(); }

// The view of an empty answer that begins at the screen's cursor; the
// screen's held blanks are sent (sendHeldBlanks), so the terminal's cursor
// stands there too.
LineView startLineView(const ScreenModel& screen);

// The one way the screen follows the editor: appends the bytes that show
// what the key's result changed. A move takes the cursor to the edit
// position; an edit that left every character in the cells it took (an
// overtype by a character as wide as the one replaced) writes only the
// characters that changed; any other edit draws the line again from its
// first changed character on; Enter and Ctrl+C take the cursor behind the line's last character,
// where whatever follows the answer is written. Nothing else draws: the
// beep of a refused key is the caller's. A whole line (a text the line
// starts with, say) is drawn as an edit from character 0.
void appendLineUpdate(LineView& view, const LineEditor& editor, const EditResult& result,
                      std::string& out);

// Takes the cursor behind the line's last character, for a way out of the
// line that no key chose (a break signal, the end of input).
void appendMoveToLineEnd(LineView& view, const LineEditor& editor, std::string& out);

// The screen model that holds after the cursor left the line where it is,
// given the one that held when the line began.
ScreenModel screenAfterLine(const LineView& view, const ScreenModel& before);

}  // namespace mvgen
