#include "console/editor/line_view.hpp"

#include <algorithm>
#include <utility>

#include "console/editor/text.hpp"

namespace mvgen {

namespace {

const TerminalCapabilities& terminalOf(const LineView& view) { return view.capabilities.get(); }

CursorPlace placeOf(const LineView& view, int cell, bool pendingWrap) {
    if (pendingWrap) return {(cell - 1) / view.width, view.width, true};
    return {cell / view.width, cell % view.width + 1, false};
}

CharacterCells cellsOf(const LineView& view, std::string_view character) {
    return characterAt(view.rules, character, 0);
}

// Lays the line out: the cell of each character, a wide one that would
// start in a row's last cell moved on to the next row.
void layOut(LineView& view, const LineEditor& editor) {
    view.cells.clear();
    int cell = view.startCell;
    std::size_t offset = 0;
    for (const std::uint8_t length : editor.lengths) {
        const int cells = cellsOf(view, std::string_view(editor.text).substr(offset, length)).cells;
        if (cells > 1 && cell % view.width + cells > view.width)
            cell += view.width - cell % view.width;
        view.cells.push_back(cell);
        cell += cells;
        offset += length;
    }
    view.cells.push_back(cell);
}

bool oneCellEach(const LineView& view) {
    for (std::size_t i = 0; i + 1 < view.cells.size(); ++i) {
        if (view.cells[i + 1] - view.cells[i] != 1) return false;
    }
    return true;
}

// The cell of character `index`; behind the line, one cell a character.
int cellOf(const LineView& view, std::size_t index) {
    const std::size_t last = view.cells.size() - 1;
    if (index <= last) return view.cells[index];
    return view.cells[last] + static_cast<int>(index - last);
}

// The cell right behind character `index - 1`: where writing character
// `index` starts (a blank first where a wide one moves to the next row).
int cellBehind(const LineView& view, const LineEditor& editor, std::size_t index) {
    if (index == 0) return view.startCell;
    const std::size_t before = index - 1;
    return cellOf(view, before) + cellsOf(view, characterBytes(editor, before, before + 1)).cells;
}

// The index of the character that starts in `cell`, or the total when none
// of the first `limit` does.
std::size_t characterAtCell(const LineView& view, std::size_t limit, int cell) {
    const auto end =
        view.cells.begin() + static_cast<std::ptrdiff_t>(std::min(limit, view.cells.size()));
    const auto found = std::lower_bound(view.cells.begin(), end, cell);
    if (found == end || *found != cell) return view.cells.size() - 1;
    return static_cast<std::size_t>(found - view.cells.begin());
}

// Writes one character of `cells` cells at the cursor.
void writeCell(LineView& view, std::string_view shown, int cells, std::string& out) {
    if (view.pendingWrap) {
        out += "\r\n";
        view.pendingWrap = false;
        view.rowsShown = std::max(view.rowsShown, view.cursorCell / view.width + 1);
    }
    out += shown;
    view.cursorCell += cells;
    if (view.cursorCell % view.width != 0) return;
    if (view.lastColumn == LastColumn::waits) {
        view.pendingWrap = true;
        return;
    }
    // The terminal went on to the next row (and scrolled, on the last one).
    view.rowsShown = std::max(view.rowsShown, view.cursorCell / view.width + 1);
}

void writeBlanks(LineView& view, std::size_t count, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) writeCell(view, " ", 1, out);
}

// Writes characters [first, last) of the line from the cursor on, which
// stands behind character first - 1.
void writeCharacters(LineView& view, const LineEditor& editor, std::size_t first, std::size_t last,
                     std::string& out) {
    std::size_t offset = byteOffset(editor, first);
    for (std::size_t i = first; i < last; ++i) {
        const std::string_view bytes =
            std::string_view(editor.text).substr(offset, editor.lengths[i]);
        const CharacterCells cells = cellsOf(view, bytes);
        while (view.cursorCell < cellOf(view, i)) writeCell(view, " ", 1, out);
        writeCell(view, shownCharacter(cells, bytes), cells.cells, out);
        offset += editor.lengths[i];
    }
}

// The bytes of the characters shown in cells [from, to), all on one row,
// when they lie within the first `rewritable` characters: those cells show
// the line as it is now, so writing them again changes nothing on the
// screen. Empty otherwise.
std::string shownBytes(const LineView& view, const LineEditor& editor, std::size_t rewritable,
                       int from, int to) {
    const std::size_t total = characterTotal(editor);
    const std::size_t first = characterAtCell(view, rewritable, from);
    if (first >= total || from >= to) return {};
    std::string shown;
    std::size_t offset = byteOffset(editor, first);
    std::size_t i = first;
    for (; i < total && cellOf(view, i) < to; ++i) {
        if (i >= rewritable || cellOf(view, i + 1) > to) return {};
        const std::string_view bytes =
            std::string_view(editor.text).substr(offset, editor.lengths[i]);
        shown += shownCharacter(cellsOf(view, bytes), bytes);
        offset += editor.lengths[i];
    }
    // The characters must fill the cells exactly.
    return cellOf(view, i) == to ? shown : std::string();
}

// Where the shown line's character `index` starts in its text: the shown
// line's counterpart of byteOffset.
std::size_t shownByteOffset(const LineView& view, std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) offset += view.shownLengths[i];
    return offset;
}

// The bytes that write cells [from, to) of one row again as the screen
// shows them since the line was last drawn: its characters, and blanks
// behind its end on a row below the first that was blank when the line
// began (an edit that shortened the line blanked what it left behind).
// Empty where that cannot be done.
std::string screenBytes(const LineView& view, int from, int to) {
    std::string bytes;
    int cell = from;
    if (from < view.shownEnd) {
        const auto last = view.shownCells.end() - 1;
        const auto found = std::lower_bound(view.shownCells.begin(), last, from);
        if (found == last || *found != from) return {};
        auto index = static_cast<std::size_t>(found - view.shownCells.begin());
        std::size_t offset = shownByteOffset(view, index);
        for (; cell < to && index < view.shownLengths.size(); ++index) {
            // A blank cell before a wide character that went on to the next
            // row is written as a blank.
            bytes.append(static_cast<std::size_t>(view.shownCells[index] - cell), ' ');
            const std::string_view character =
                std::string_view(view.shownText).substr(offset, view.shownLengths[index]);
            bytes += shownCharacter(cellsOf(view, character), character);
            cell = view.shownCells[index + 1];
            offset += view.shownLengths[index];
        }
        // Combining characters stay with the one they stand on.
        while (index < view.shownLengths.size() && view.shownCells[index] == cell && cell <= to &&
               view.shownCells[index + 1] == cell) {
            const std::string_view character =
                std::string_view(view.shownText).substr(offset, view.shownLengths[index]);
            bytes += character;
            offset += view.shownLengths[index];
            ++index;
        }
        if (cell > to) return {};
    }
    if (cell < to) {
        const bool belowTheFirstRow = from / view.width > view.startCell / view.width;
        if (!view.rowsBelowBlank || !belowTheFirstRow) return {};
        bytes.append(static_cast<std::size_t>(to - cell), ' ');
    }
    return bytes;
}

// Out of the wait behind the terminal's last column into that same cell,
// without cursor-right: one left, and the character before written again.
bool stepOutOfWait(const LineView& view, const CursorPlace& at, std::string& out) {
    const int cellBefore = at.row * view.width + view.width - 2;
    const std::string again = screenBytes(view, cellBefore, cellBefore + 1);
    if (again.empty()) return false;
    appendCursorMove(terminalOf(view), at, CursorPlace{at.row, at.column - 1, false}, {}, out);
    out += again;
    return true;
}

enum class RightMove { prepared, done, stranded };

// A move on a terminal without cursor-right: right only by writing again
// what the screen shows there, on the target row (`rewrite`), or else on
// the cursor's own row before it goes up or down (written here, `from`
// moved along). A cursor waiting behind the terminal's last column goes
// left from that column, as terminals agree, rather than back to the
// first, where only the prompt would stand between.
RightMove prepareWithoutCursorRight(const LineView& view, CursorPlace& from, const CursorPlace& to,
                                    std::string& rewrite, std::string& out) {
    if (from.pendingWrap && view.widthIsTerminals) {
        from.pendingWrap = false;
        if (to.row == from.row && to.column == from.column) {
            return stepOutOfWait(view, from, out) ? RightMove::done : RightMove::stranded;
        }
    }
    const int column = from.pendingWrap ? 1 : from.column;
    if (to.column <= column) return RightMove::prepared;
    rewrite =
        screenBytes(view, to.row * view.width + column - 1, to.row * view.width + to.column - 1);
    if (!rewrite.empty()) return RightMove::prepared;
    const int rowStart = from.row * view.width;
    const std::string here = screenBytes(view, rowStart + column - 1, rowStart + to.column - 1);
    if (here.empty()) return RightMove::stranded;
    if (from.pendingWrap) out += terminalOf(view).carriageReturn;
    out += here;
    from = CursorPlace{from.row, to.column, false};
    return RightMove::prepared;
}

// Moves the cursor to a cell on a row that the screen shows already.
void moveOnShownRows(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                     std::string& out) {
    if (cell == view.cursorCell) return;
    const TerminalCapabilities& terminal = terminalOf(view);
    CursorPlace from = placeOf(view, view.cursorCell, view.pendingWrap);
    const CursorPlace to = placeOf(view, cell, false);
    std::string rewrite;
    if (canMoveRight(terminal)) {
        if (!from.pendingWrap && from.row == to.row && to.column > from.column) {
            rewrite = shownBytes(view, editor, rewritable, view.cursorCell, cell);
        }
    } else {
        const RightMove prepared = prepareWithoutCursorRight(view, from, to, rewrite, out);
        if (prepared == RightMove::stranded) {
            view.strandedRight = true;
            return;
        }
        if (prepared == RightMove::done) {
            view.cursorCell = cell;
            view.pendingWrap = false;
            return;
        }
    }
    appendCursorMove(terminal, from, to, rewrite, out);
    view.cursorCell = cell;
    view.pendingWrap = false;
}

// Stands behind the last column of the row before `cell`, a cell that
// opens a row not shown yet. Where the cursor waits in the last column, on
// the cell before it, writing its character again, which leaves the wrap
// pending exactly as typing it did: the next character or line break then
// goes to the next row, and no empty row is left. When that cell is the
// prompt's (or a blank before a wide character), the cursor stays on it;
// whatever is written next starts with a line break all the same. Where the
// terminal goes on to the next row at once, the cursor goes there.
void standAtRowEnd(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                   std::string& out) {
    moveOnShownRows(view, editor, rewritable, cell - 1, out);
    const std::string again = shownBytes(view, editor, rewritable, cell - 1, cell);
    if (view.lastColumn == LastColumn::waits) {
        out += again;
        view.cursorCell = cell;
        view.pendingWrap = true;
        return;
    }
    if (again.empty()) {
        out += "\r\n";
        view.cursorCell = cell;
        view.rowsShown = std::max(view.rowsShown, cell / view.width + 1);
        return;
    }
    writeCell(view, again, 1, out);
}

// Moves the cursor to a cell that shows the line or follows it. Only the
// first `rewritable` characters may be written again on the way.
void moveCursor(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                std::string& out) {
    if (cell == view.cursorCell) return;
    if (cell / view.width >= view.rowsShown) {
        // The cell opens a row that does not exist yet.
        standAtRowEnd(view, editor, rewritable, cell, out);
        return;
    }
    moveOnShownRows(view, editor, rewritable, cell, out);
}

// Blanks the cells behind the line that showed characters before an edit
// shortened it; the cursor stands behind the line's last character.
void clearLeftover(LineView& view, int leftoverEnd, std::string& out) {
    const int endCell = view.cursorCell;
    if (leftoverEnd <= endCell) return;
    const auto count = static_cast<std::size_t>(leftoverEnd - endCell);
    const bool sameRow =
        !view.pendingWrap && endCell / view.width == (leftoverEnd - 1) / view.width;
    const TerminalCapabilities& terminal = terminalOf(view);
    const std::string& erase = sameRow ? terminal.eraseToRowEnd : terminal.eraseToScreenEnd;
    // Blanks over the old characters cost less than an erase sequence only
    // for a cell or two; the caller moves back either way.
    if ((sameRow && count <= 2) || erase.empty()) {
        writeBlanks(view, count, out);
        return;
    }
    if (view.pendingWrap) {
        // Erasing in the pending-wrap state would take the last column with it.
        out += "\r\n";
        view.pendingWrap = false;
    }
    out += erase;
}

// How the characters from `from` on moved since the screen showed the line:
// n when n characters were put in at `from` and the rest follows them
// unchanged, -n when n were taken out there, 0 for any other change. Only a
// line of one cell a character shifts; a wide character would change
// where the rows break.
long shiftSinceShown(const LineView& view, const LineEditor& editor, std::size_t from) {
    const std::size_t shown = shownCharacters(view);
    const std::size_t total = characterTotal(editor);
    if (total == shown || from >= std::min(total, shown)) return 0;
    if (!view.shownOneCellEach || !oneCellEach(view)) return 0;
    const bool inserted = total > shown;
    const std::size_t moved = inserted ? shown - from : total - from;
    const std::size_t oldFrom = inserted ? from : from + (shown - total);
    const std::size_t newFrom = inserted ? from + (total - shown) : from;
    const std::size_t oldOffset = shownByteOffset(view, oldFrom);
    const std::size_t newOffset = byteOffset(editor, newFrom);
    const bool same = std::equal(view.shownLengths.begin() + static_cast<std::ptrdiff_t>(oldFrom),
                                 view.shownLengths.end(),
                                 editor.lengths.begin() + static_cast<std::ptrdiff_t>(newFrom)) &&
                      std::string_view(view.shownText).substr(oldOffset) ==
                          std::string_view(editor.text).substr(newOffset);
    if (!same || moved == 0) return 0;
    const auto count = static_cast<long>(inserted ? total - shown : shown - total);
    // The terminal shifts cells only when it has the sequences for it, and
    // where it lacks cursor-right, whose moves write the line as it was
    // last drawn again, the line is drawn whole.
    const TerminalCapabilities& terminal = terminalOf(view);
    if (!canMoveRight(terminal)) return 0;
    if (inserted && insertCellsSequence(terminal, 1).empty()) return 0;
    if (!inserted && deleteCellsSequence(terminal, 1).empty()) return 0;
    return inserted ? count : -count;
}

// Index of the first character on the row after the one of character
// `index` (in a line of one cell a character).
std::size_t nextRowStart(const LineView& view, std::size_t index) {
    const int row = cellOf(view, index) / view.width;
    return static_cast<std::size_t>((row + 1) * view.width - view.startCell);
}

// Stands on a cell of a row the screen shows, out of the pending wrap: the
// insert and delete sequences work on the cursor's own row.
void standOnShownCell(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                      std::string& out) {
    moveCursor(view, editor, rewritable, cell, out);
    if (view.pendingWrap) {
        out += "\r\n";
        view.pendingWrap = false;
    }
}

// Fewer bytes than this in a row's moved part are written again rather
// than shifted: the shift sequences and the moves they need cost about as
// much.
constexpr std::size_t insertWorthwhile = 4;
constexpr std::size_t cutAndInsertWorthwhile = 16;
constexpr std::size_t deleteWorthwhile = 9;

// Characters were put in at `from`: each row from there on shifts its cells
// right with one sequence and gets only the characters that come new to it
// (the inserted ones, then those pushed over from the row before), instead
// of the whole rest of the line written again.
void shiftRowsRight(LineView& view, const LineEditor& editor, std::size_t from, std::size_t count,
                    std::string& out) {
    const TerminalCapabilities& terminal = terminalOf(view);
    const bool canCut = !deleteCellsSequence(terminal, 1).empty();
    const std::size_t total = characterTotal(editor);
    const std::size_t oldTotal = total - count;
    for (std::size_t index = from; index < total;) {
        const std::size_t rowStart = nextRowStart(view, index);
        const std::size_t rowEnd = std::min(total, rowStart);
        const std::size_t fresh = std::min(count, rowEnd - index);
        const std::size_t moved = rowEnd - index - fresh;
        const bool shown = cellOf(view, index) / view.width < view.rowsShown;
        // A terminal wider than the screen would keep in sight what the
        // shift pushes past its last column: the row's last cells are
        // deleted first, which pulls in blanks from beyond.
        const bool cut = std::min(oldTotal, rowStart) + fresh > rowStart;
        // The rows before this one show the line as it is now.
        const std::size_t rewritable = index;
        if (shown && index < oldTotal && (!cut || canCut) &&
            moved >= (cut ? cutAndInsertWorthwhile : insertWorthwhile)) {
            if (cut) {
                standOnShownCell(view, editor, rewritable, cellOf(view, rowStart - fresh), out);
                out += deleteCellsSequence(terminal, fresh);
            }
            standOnShownCell(view, editor, rewritable, cellOf(view, index), out);
            out += insertCellsSequence(terminal, fresh);
            writeCharacters(view, editor, index, index + fresh, out);
        } else {
            moveCursor(view, editor, rewritable, cellOf(view, index), out);
            writeCharacters(view, editor, index, rowEnd, out);
        }
        index = rowEnd;
    }
}

// Characters were taken out at `from`: each row that showed the line from
// there on shifts its cells left with one sequence, and only its last cells
// get the characters that come up from the row below.
void shiftRowsLeft(LineView& view, const LineEditor& editor, std::size_t from, std::size_t count,
                   std::string& out) {
    const TerminalCapabilities& terminal = terminalOf(view);
    const std::size_t total = characterTotal(editor);
    const std::size_t oldTotal = total + count;
    for (std::size_t index = from; index < oldTotal;) {
        const std::size_t rowStart = nextRowStart(view, index);
        const std::size_t oldEnd = std::min(oldTotal, rowStart);
        const std::size_t newEnd = std::min(total, rowStart);
        const std::size_t moved = oldEnd > index + count ? oldEnd - index - count : 0;
        // The rows before this one show the line as it is now.
        const std::size_t rewritable = index;
        if (moved >= deleteWorthwhile) {
            standOnShownCell(view, editor, rewritable, cellOf(view, index), out);
            out += deleteCellsSequence(terminal, count);
            const std::size_t refill = rowStart - count;
            if (newEnd > refill) {
                // The shift left this row right up to the cells to refill.
                moveCursor(view, editor, refill, cellOf(view, refill), out);
                writeCharacters(view, editor, refill, newEnd, out);
            }
        } else {
            moveCursor(view, editor, rewritable, cellOf(view, index), out);
            writeCharacters(view, editor, index, newEnd, out);
            const std::size_t leftover = oldEnd - std::max(newEnd, index);
            if (leftover > 0) {
                if (view.pendingWrap) {
                    standOnShownCell(view, editor, rewritable, view.cursorCell, out);
                }
                if (leftover <= 2 || terminal.eraseToRowEnd.empty()) {
                    writeBlanks(view, leftover, out);
                } else {
                    out += terminal.eraseToRowEnd;
                }
            }
        }
        index = rowStart;
    }
}

// Copies the editor's character lengths (or the cells) into the view's,
// growing the view's room by doubling: a plain copy would take exactly the
// new size, a fresh allocation for every character typed.
template <typename Value>
void copyGrowing(std::vector<Value>& shown, const std::vector<Value>& values) {
    if (shown.capacity() < values.size())
        shown.reserve(std::max(values.size(), 2 * shown.capacity()));
    shown.assign(values.begin(), values.end());
}

void rememberShown(LineView& view, const LineEditor& editor) {
    view.shownText = editor.text;
    copyGrowing(view.shownLengths, editor.lengths);
    copyGrowing(view.shownCells, view.cells);
    view.shownEnd = view.cells.back();
    view.shownOneCellEach = oneCellEach(view);
}

// The characters [first, last) that differ from the ones shown, among those
// from `from` on, for a line of as many characters laid out in the same
// cells as the one shown; first == last when none does.
std::pair<std::size_t, std::size_t> changedSinceShown(const LineView& view,
                                                      const LineEditor& editor, std::size_t from) {
    const std::size_t total = characterTotal(editor);
    std::size_t oldOffset = shownByteOffset(view, from);
    std::size_t newOffset = byteOffset(editor, from);
    std::size_t first = total;
    std::size_t last = total;
    for (std::size_t i = from; i < total; ++i) {
        const std::string_view shown =
            std::string_view(view.shownText).substr(oldOffset, view.shownLengths[i]);
        const std::string_view now =
            std::string_view(editor.text).substr(newOffset, editor.lengths[i]);
        if (shown != now) {
            if (first == total) first = i;
            last = i + 1;
        }
        oldOffset += view.shownLengths[i];
        newOffset += editor.lengths[i];
    }
    if (first == total) return {total, total};
    // A combining character is drawn with the one it stands on, and writing
    // that one again takes the marks after it away on the screen.
    while (first > 0 && view.cells[first] == view.cells[first + 1]) --first;
    while (last < total && view.cells[last] == view.cells[last + 1]) ++last;
    return {first, last};
}

// An edit that left every character in the cells it took (an overtype by a
// character as wide as the one it replaced): only the characters that
// changed are written, not the rest of the line. False for any other edit.
bool drawReplaced(LineView& view, const LineEditor& editor, std::size_t from, std::string& out) {
    if (characterTotal(editor) != shownCharacters(view) || view.cells != view.shownCells) {
        return false;
    }
    const auto [first, last] = changedSinceShown(view, editor, from);
    if (first < last) {
        moveCursor(view, editor, first, view.cells[first], out);
        writeCharacters(view, editor, first, last, out);
    }
    if (view.pendingWrap && view.cursorCell < view.cells.back()) {
        // The line goes on in the row below, which the screen shows: the
        // cursor stands there, not waiting at the end of the row above.
        appendCursorMove(terminalOf(view), placeOf(view, view.cursorCell, true),
                         placeOf(view, view.cursorCell, false), {}, out);
        view.pendingWrap = false;
    }
    rememberShown(view, editor);
    return true;
}

// Draws the line again from character `firstChanged` on, and leaves the
// cursor at the edit position.
void drawFrom(LineView& view, const LineEditor& editor, std::size_t firstChanged,
              std::string& out) {
    const std::size_t total = characterTotal(editor);
    const std::size_t oldShown = shownCharacters(view);
    layOut(view, editor);
    if (firstChanged < total && drawReplaced(view, editor, firstChanged, out)) {
        moveCursor(view, editor, total, cellOf(view, editor.position), out);
        return;
    }
    if (firstChanged < total || oldShown > total) {
        const std::size_t from = std::min(firstChanged, total);
        const long shift = shiftSinceShown(view, editor, from);
        if (shift > 0) {
            shiftRowsRight(view, editor, from, static_cast<std::size_t>(shift), out);
        } else if (shift < 0) {
            shiftRowsLeft(view, editor, from, static_cast<std::size_t>(-shift), out);
        } else {
            // The cells before `from` still show the line as it is; only they
            // may be written again on the way.
            moveCursor(view, editor, std::min(oldShown, from), cellBehind(view, editor, from), out);
            writeCharacters(view, editor, from, total, out);
            clearLeftover(view, view.shownEnd, out);
        }
        rememberShown(view, editor);
    }
    moveCursor(view, editor, total, cellOf(view, editor.position), out);
}

// A terminal that cannot move its cursor back (TERM=dumb) shows what is
// typed at the end of the line as it comes. Any other change shows the
// whole line again, from column 1 of a row of its own; the cursor always
// stays behind the last character shown.
void drawWithoutMoves(LineView& view, const LineEditor& editor, const EditResult& result,
                      std::string& out) {
    if (result.outcome != EditOutcome::edited) return;
    const std::size_t total = characterTotal(editor);
    const std::size_t shown = shownCharacters(view);
    const bool appended =
        total > shown && editor.position == total &&
        std::string_view(editor.text).substr(0, view.shownText.size()) == view.shownText &&
        std::equal(view.shownLengths.begin(), view.shownLengths.end(), editor.lengths.begin());
    std::size_t from = shown;
    if (!appended) {
        const bool atRowStart = !view.pendingWrap && view.cursorCell > view.startCell &&
                                view.cursorCell % view.width == 0;
        if (!atRowStart) out += "\r\n";
        view.pendingWrap = false;
        view.startCell = 0;
        view.cursorCell = 0;
        view.rowsShown = 1;
        from = 0;
    }
    layOut(view, editor);
    writeCharacters(view, editor, from, total, out);
    rememberShown(view, editor);
}

bool movesBack(const LineView& view) {
    const TerminalCapabilities& terminal = terminalOf(view);
    return canMoveLeft(terminal) && canMoveUp(terminal);
}

// The update with cursor moves: what appendLineUpdate does on a terminal
// that can move back.
void updateWithMoves(LineView& view, const LineEditor& editor, const EditResult& result,
                     std::string& out) {
    switch (result.outcome) {
    case EditOutcome::unchanged:
    case EditOutcome::refused: return;
    case EditOutcome::moved: drawFrom(view, editor, characterTotal(editor), out); return;
    case EditOutcome::edited: drawFrom(view, editor, result.firstChanged, out); return;
    case EditOutcome::lineEnded:
    case EditOutcome::breakRequested: appendMoveToLineEnd(view, editor, out); return;
    }
}

// The answer again from column 1 of a row of its own below the rows it took,
// the cursor at the edit position: on a terminal without cursor-right, for
// an update that would have had to move right over cells it cannot write
// again (the prompt's).
void drawOnARowOfItsOwn(LineView& view, const LineEditor& editor, std::string& out) {
    const TerminalCapabilities& terminal = terminalOf(view);
    const CursorPlace from = placeOf(view, view.cursorCell, view.pendingWrap);
    appendCursorMove(terminal, from, CursorPlace{view.rowsShown - 1, 1, false}, {}, out);
    out += "\r\n";
    view.startCell = 0;
    view.cursorCell = 0;
    view.pendingWrap = false;
    view.rowsShown = 1;
    view.onARowOfItsOwn = true;
    layOut(view, editor);
    writeCharacters(view, editor, 0, characterTotal(editor), out);
    rememberShown(view, editor);
    // Every cell before the edit position now shows the answer, so the
    // cursor gets there by writing characters again.
    moveCursor(view, editor, characterTotal(editor), cellOf(view, editor.position), out);
    view.strandedRight = false;
}

}  // namespace

LineView startLineView(const ScreenModel& screen) {
    LineView view(screen.rules);
    view.capabilities = screen.capabilities;
    view.width = screen.width;
    view.lastColumn = screen.lastColumn;
    view.widthIsTerminals = screen.widthIsTerminals;
    view.startCell = screen.pendingWrap ? view.width : screen.column - 1;
    view.cursorCell = view.startCell;
    // Where the terminal went on to the next row, that row exists.
    view.pendingWrap = screen.pendingWrap && view.lastColumn == LastColumn::waits;
    view.rowsShown = view.pendingWrap ? 1 : view.startCell / view.width + 1;
    view.cells.assign(1, view.startCell);
    view.shownEnd = view.startCell;
    view.rowsBelowBlank = screen.rowsBelowBlank;
    return view;
}

void appendLineUpdate(LineView& view, const LineEditor& editor, const EditResult& result,
                      std::string& out) {
    if (!movesBack(view)) {
        drawWithoutMoves(view, editor, result, out);
        return;
    }
    if (canMoveRight(terminalOf(view))) {
        updateWithMoves(view, editor, result, out);
        return;
    }
    // Tried on a copy first: a move right that no characters can make leaves
    // the update half done, and the answer is then shown on a row of its own.
    LineView trial = view;
    std::string bytes;
    updateWithMoves(trial, editor, result, bytes);
    if (!trial.strandedRight) {
        view = std::move(trial);
        out += bytes;
        return;
    }
    drawOnARowOfItsOwn(view, editor, out);
}

void appendMoveToLineEnd(LineView& view, const LineEditor& editor, std::string& out) {
    if (!movesBack(view)) return;
    const std::size_t total = characterTotal(editor);
    layOut(view, editor);
    const int cell = cellOf(view, total);
    if (cell > 0 && cell % view.width == 0 && view.lastColumn == LastColumn::waits) {
        // The line ends in the last column: the cursor waits there, even when
        // the row below exists already, so that the line break after Enter
        // leaves no empty row and "*Break*" follows on the next row.
        if (view.cursorCell != cell || !view.pendingWrap) {
            standAtRowEnd(view, editor, total, cell, out);
        }
        return;
    }
    moveCursor(view, editor, total, cell, out);
}

ScreenModel screenAfterLine(const LineView& view, const ScreenModel& before) {
    ScreenModel after = before;
    after.heldBlanks = 0;
    // Behind the answer may stand cells that an edit erased; the rows below
    // stay blank unless the answer reached them.
    after.rowAheadBlank = false;
    if (view.lastColumn == LastColumn::waits || view.pendingWrap) {
        const CursorPlace place = placeOf(view, view.cursorCell, view.pendingWrap);
        after.column = place.column;
        after.pendingWrap = place.pendingWrap;
        after.rowsBelowBlank = before.rowsBelowBlank && view.rowsShown - 1 <= place.row;
        return after;
    }
    // The cursor went on to column 1 of the row after a full one: a line
    // break there would leave that row empty.
    const bool wrapped = view.cursorCell > 0 && view.cursorCell % view.width == 0 &&
                         view.cursorCell == view.cells.back();
    after.column = wrapped ? view.width : view.cursorCell % view.width + 1;
    after.pendingWrap = wrapped;
    const int row = view.cursorCell / view.width;
    after.rowsBelowBlank = before.rowsBelowBlank && view.rowsShown - 1 <= row;
    return after;
}

}  // namespace mvgen
