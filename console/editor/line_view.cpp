#include "console/editor/line_view.hpp"

#include <algorithm>

#include "console/editor/text.hpp"

namespace mvgen {

namespace {

CursorPlace placeOf(int cell, bool pendingWrap) {
    if (pendingWrap) return {(cell - 1) / screenWidth, screenWidth, true};
    return {cell / screenWidth, cell % screenWidth + 1, false};
}

int cellOf(const LineView& view, std::size_t characterIndex) {
    return view.startCell + static_cast<int>(characterIndex);
}

// The bytes of the characters shown in cells [from, to), all on one row,
// when they lie within the first `rewritable` characters: those cells show
// the line as it is now, so writing them again changes nothing on the
// screen. Empty otherwise.
std::string shownBytes(const LineView& view, const LineEditor& editor, std::size_t rewritable,
                       int from, int to) {
    const int first = from - view.startCell;
    const int last = to - view.startCell;
    if (first < 0 || last > static_cast<int>(rewritable) || first >= last) return {};
    std::string shown;
    std::size_t offset = byteOffset(editor, static_cast<std::size_t>(first));
    for (auto i = static_cast<std::size_t>(first); i < static_cast<std::size_t>(last); ++i) {
        const std::uint8_t length = editor.lengths[i];
        shown += shownCharacter(OutputKind::terminal,
                                std::string_view(editor.text).substr(offset, length));
        offset += length;
    }
    return shown;
}

// Moves the cursor to a cell on a row that the screen shows already.
void moveOnShownRows(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                     std::string& out) {
    if (cell == view.cursorCell) return;
    const CursorPlace from = placeOf(view.cursorCell, view.pendingWrap);
    const CursorPlace to = placeOf(cell, false);
    std::string rewrite;
    if (!from.pendingWrap && from.row == to.row && to.column > from.column) {
        rewrite = shownBytes(view, editor, rewritable, view.cursorCell, cell);
    }
    appendCursorMove(from, to, rewrite, out);
    view.cursorCell = cell;
    view.pendingWrap = false;
}

// Stands behind column 80 of the row before `cell`, a cell that opens a row:
// on the cell before it (always on a row shown), writing its character
// again, which leaves the wrap pending exactly as typing it did. The next
// character or line break then goes to the next row, and no empty row is
// left. When that cell is the prompt's, the cursor stays on it; whatever is
// written next starts with a line break all the same.
void standAtRowEnd(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                   std::string& out) {
    moveOnShownRows(view, editor, rewritable, cell - 1, out);
    out += shownBytes(view, editor, rewritable, cell - 1, cell);
    view.cursorCell = cell;
    view.pendingWrap = true;
}

// Moves the cursor to a cell that shows the line or follows it. Only the
// first `rewritable` characters may be written again on the way.
void moveCursor(LineView& view, const LineEditor& editor, std::size_t rewritable, int cell,
                std::string& out) {
    if (cell == view.cursorCell) return;
    if (cell / screenWidth >= view.rowsShown) {
        // The cell opens a row that does not exist yet.
        standAtRowEnd(view, editor, rewritable, cell, out);
        return;
    }
    moveOnShownRows(view, editor, rewritable, cell, out);
}

// Writes characters from the cursor on, wrapping at column 80.
void writeCharacters(LineView& view, std::string_view bytes, std::string& out) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t length = characterLengthAt(bytes, offset);
        if (view.pendingWrap) {
            out += "\r\n";
            view.pendingWrap = false;
            view.rowsShown = std::max(view.rowsShown, view.cursorCell / screenWidth + 1);
        }
        out += shownCharacter(OutputKind::terminal, bytes.substr(offset, length));
        ++view.cursorCell;
        if (view.cursorCell % screenWidth == 0) view.pendingWrap = true;
        offset += length;
    }
}

// Blanks the cells behind the line that showed characters before an edit
// shortened it; the cursor stands behind the line's last character.
void clearLeftover(LineView& view, std::size_t oldShown, std::string& out) {
    const int endCell = view.cursorCell;
    const int leftoverEnd = cellOf(view, oldShown);
    if (leftoverEnd <= endCell) return;
    const int count = leftoverEnd - endCell;
    const bool sameRow =
        !view.pendingWrap && endCell / screenWidth == (leftoverEnd - 1) / screenWidth;
    // Blanks over the old characters cost less than an erase sequence only
    // for a cell or two; the caller moves back either way.
    if (sameRow && count <= 2) {
        writeCharacters(view, std::string(static_cast<std::size_t>(count), ' '), out);
        return;
    }
    if (view.pendingWrap) {
        // Erasing in the pending-wrap state would take column 80 with it.
        out += "\r\n";
        view.pendingWrap = false;
    }
    out += sameRow ? "\x1b[K" : "\x1b[J";
}

// How the characters from `from` on moved since the screen showed the line:
// n when n characters were put in at `from` and the rest follows them
// unchanged, -n when n were taken out there, 0 for any other change.
long shiftSinceShown(const LineView& view, const LineEditor& editor, std::size_t from) {
    const std::size_t shown = shownCharacters(view);
    const std::size_t total = characterTotal(editor);
    if (total == shown || from >= std::min(total, shown)) return 0;
    const bool inserted = total > shown;
    const std::size_t moved = inserted ? shown - from : total - from;
    const std::size_t oldFrom = inserted ? from : from + (shown - total);
    const std::size_t newFrom = inserted ? from + (total - shown) : from;
    std::size_t oldOffset = 0;
    for (std::size_t i = 0; i < oldFrom; ++i) oldOffset += view.shownLengths[i];
    const std::size_t newOffset = byteOffset(editor, newFrom);
    const bool same = std::equal(view.shownLengths.begin() + static_cast<std::ptrdiff_t>(oldFrom),
                                 view.shownLengths.end(),
                                 editor.lengths.begin() + static_cast<std::ptrdiff_t>(newFrom)) &&
                      std::string_view(view.shownText).substr(oldOffset) ==
                          std::string_view(editor.text).substr(newOffset);
    if (!same || moved == 0) return 0;
    const auto count = static_cast<long>(inserted ? total - shown : shown - total);
    return inserted ? count : -count;
}

// Index of the first character on the row after the one of character `index`.
std::size_t nextRowStart(const LineView& view, std::size_t index) {
    const int row = cellOf(view, index) / screenWidth;
    return static_cast<std::size_t>((row + 1) * screenWidth - view.startCell);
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
    const std::size_t total = characterTotal(editor);
    const std::size_t oldTotal = total - count;
    for (std::size_t index = from; index < total;) {
        const std::size_t rowStart = nextRowStart(view, index);
        const std::size_t rowEnd = std::min(total, rowStart);
        const std::size_t fresh = std::min(count, rowEnd - index);
        const std::size_t moved = rowEnd - index - fresh;
        const bool shown = cellOf(view, index) / screenWidth < view.rowsShown;
        // A terminal wider than 80 columns would keep in sight what the
        // shift pushes past column 80: the row's last cells are deleted
        // first, which pulls in blanks from beyond.
        const bool cut = std::min(oldTotal, rowStart) + fresh > rowStart;
        // The rows before this one show the line as it is now.
        const std::size_t rewritable = index;
        if (shown && index < oldTotal &&
            moved >= (cut ? cutAndInsertWorthwhile : insertWorthwhile)) {
            if (cut) {
                standOnShownCell(view, editor, rewritable, cellOf(view, rowStart - fresh), out);
                out += controlSequence(fresh, 'P');
            }
            standOnShownCell(view, editor, rewritable, cellOf(view, index), out);
            out += controlSequence(fresh, '@');
            writeCharacters(view, characterBytes(editor, index, index + fresh), out);
        } else {
            moveCursor(view, editor, rewritable, cellOf(view, index), out);
            writeCharacters(view, characterBytes(editor, index, rowEnd), out);
        }
        index = rowEnd;
    }
}

// Characters were taken out at `from`: each row that showed the line from
// there on shifts its cells left with one sequence, and only its last cells
// get the characters that come up from the row below.
void shiftRowsLeft(LineView& view, const LineEditor& editor, std::size_t from, std::size_t count,
                   std::string& out) {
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
            out += controlSequence(count, 'P');
            const std::size_t refill = rowStart - count;
            if (newEnd > refill) {
                // The shift left this row right up to the cells to refill.
                moveCursor(view, editor, refill, cellOf(view, refill), out);
                writeCharacters(view, characterBytes(editor, refill, newEnd), out);
            }
        } else {
            moveCursor(view, editor, rewritable, cellOf(view, index), out);
            writeCharacters(view, characterBytes(editor, index, newEnd), out);
            const std::size_t leftover = oldEnd - std::max(newEnd, index);
            if (leftover > 0) {
                if (view.pendingWrap) {
                    standOnShownCell(view, editor, rewritable, view.cursorCell, out);
                }
                if (leftover <= 2) {
                    writeCharacters(view, std::string(leftover, ' '), out);
                } else {
                    out += "\x1b[K";
                }
            }
        }
        index = rowStart;
    }
}

// Draws the line again from character `firstChanged` on, and leaves the
// cursor at the edit position.
void drawFrom(LineView& view, const LineEditor& editor, std::size_t firstChanged,
              std::string& out) {
    const std::size_t total = characterTotal(editor);
    const std::size_t oldShown = shownCharacters(view);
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
            moveCursor(view, editor, std::min(oldShown, from), cellOf(view, from), out);
            writeCharacters(view, std::string_view(editor.text).substr(byteOffset(editor, from)),
                            out);
            clearLeftover(view, oldShown, out);
        }
        view.shownText = editor.text;
        view.shownLengths = editor.lengths;
    }
    moveCursor(view, editor, total, cellOf(view, editor.position), out);
}

}  // namespace

LineView startLineView(const ScreenModel& screen) {
    LineView view;
    view.startCell = screen.pendingWrap ? screenWidth : screen.column - 1;
    view.cursorCell = view.startCell;
    view.pendingWrap = screen.pendingWrap;
    return view;
}

void appendLineUpdate(LineView& view, const LineEditor& editor, const EditResult& result,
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

void appendMoveToLineEnd(LineView& view, const LineEditor& editor, std::string& out) {
    const std::size_t total = characterTotal(editor);
    const int cell = cellOf(view, total);
    if (cell > 0 && cell % screenWidth == 0) {
        // The line ends in column 80: the cursor waits there, even when the
        // row below exists already, so that the line break after Enter
        // leaves no empty row and "*Break*" follows on the next row.
        if (view.cursorCell != cell || !view.pendingWrap) {
            standAtRowEnd(view, editor, total, cell, out);
        }
        return;
    }
    moveCursor(view, editor, total, cell, out);
}

ScreenModel screenAfterLine(const LineView& view, const ScreenModel& before) {
    const CursorPlace place = placeOf(view.cursorCell, view.pendingWrap);
    ScreenModel after = before;
    after.column = place.column;
    after.pendingWrap = place.pendingWrap;
    after.heldBlanks = 0;
    // Behind the answer may stand cells that an edit erased; the rows below
    // stay blank unless the answer reached them.
    after.rowAheadBlank = false;
    after.rowsBelowBlank = before.rowsBelowBlank && view.rowsShown - 1 <= place.row;
    return after;
}

}  // namespace mvgen
