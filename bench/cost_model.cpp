#include "bench/cost_model.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

namespace {

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// "ESC [ n X", with n left out for 1.
int csiCost(int n) { return n == 1 ? 3 : 3 + digits(n); }

}  // namespace

// The fewest bytes that move the cursor between two places of the line,
// with CR, BS, LF, the characters shown (written again) and ESC [ n
// A/B/C/D/G.
int moveCost(Place from, Place to) {
    int vertical = 0;
    if (to.row < from.row) vertical = csiCost(from.row - to.row);
    if (to.row > from.row) vertical = std::min(to.row - from.row, csiCost(to.row - from.row));
    int horizontal = 0;
    if (to.column != from.column) {
        horizontal = 3 + digits(to.column);
        if (to.column == 1) horizontal = 1;
        const int d = std::abs(to.column - from.column);
        horizontal = std::min(horizontal, std::min(d, csiCost(d)));
        if (to.column > from.column) horizontal = std::min(horizontal, 1 + csiCost(to.column - 1));
    }
    return vertical + horizontal;
}

namespace {

constexpr int columns = 80;

char cellAt(const std::string& text, int index) {
    return index >= 0 && index < static_cast<int>(text.size())
               ? text[static_cast<std::size_t>(index)]
               : ' ';
}

// The line before and after the update, its first character in cell
// `first` (from 0) of its first row.
struct LineUpdate {
    int first = 0;
    const std::string& before;
    const std::string& after;
    int cells = 0;         // the longer of the two
    int lastChanged = -1;  // the last index whose cell changes

    // The cursor at line index `index` of a line of `length` characters:
    // behind a last character in column 80 it waits in the wrap.
    Place placeOfIndex(std::size_t index, std::size_t length) const {
        const int cell = first + static_cast<int>(index);
        if (index == length && index > 0 && cell % columns == 0)
            return Place{cell / columns - 1, columns + 1};
        return Place{cell / columns, cell % columns + 1};
    }
    Place placeOf(int index) const {
        return placeOfIndex(static_cast<std::size_t>(index), ~std::size_t{0});
    }
    // The cursor behind line index `index`.
    Place placeAfter(int index) const {
        const int cell = first + index + 1;
        return cell % columns == 0 ? Place{cell / columns - 1, columns + 1}
                                   : Place{cell / columns, cell % columns + 1};
    }
    bool changes(int index) const { return cellAt(before, index) != cellAt(after, index); }
};

// The line indexes of one row's cells, and the first and last that change.
struct RowChange {
    int row = 0;
    int rowFirst = 0, rowLast = 0;
    int changedFirst = -1, changedLast = -1;
};

RowChange rowChange(const LineUpdate& line, int row) {
    RowChange change;
    change.row = row;
    change.rowFirst = std::max(0, row * columns - line.first);
    change.rowLast = std::min(line.cells - 1, row * columns + columns - 1 - line.first);
    for (int i = change.rowFirst; i <= change.rowLast; ++i) {
        if (!line.changes(i)) continue;
        if (change.changedFirst < 0) change.changedFirst = i;
        change.changedLast = i;
    }
    return change;
}

bool blankFrom(const std::string& text, int from, int to) {
    for (int i = from; i <= to; ++i) {
        if (cellAt(text, i) != ' ') return false;
    }
    return true;
}

// The last index from `from` to `to` that is not a blank; from - 1 if none.
int lastText(const std::string& text, int from, int to) {
    int last = from - 1;
    for (int i = from; i <= to; ++i) {
        if (cellAt(text, i) != ' ') last = i;
    }
    return last;
}

// Whether after[i] == before[i - shift] for i in [from, to].
bool shifted(const LineUpdate& line, int from, int to, int shift) {
    for (int i = from; i <= to; ++i) {
        if (cellAt(line.after, i) != cellAt(line.before, i - shift)) return false;
    }
    return true;
}

// The cheapest cost found so far to have brought the rows before the current
// one up to date, by where the cursor stands then.
using Plans = std::vector<std::pair<Place, int>>;

void consider(Plans& plans, Place place, int cost) {
    for (auto& [p, c] : plans) {
        if (p.row == place.row && p.column == place.column) {
            c = std::min(c, cost);
            return;
        }
    }
    plans.emplace_back(place, cost);
}

int lesser(int best, int total) { return best < 0 ? total : std::min(best, total); }

// The ways to bring a changed row up to date from a plan that stands at
// `from` having cost `cost`: added to `next`, or to `best` where one erase
// finishes the whole line.
void planRow(const LineUpdate& line, const RowChange& row, Place from, int cost, Place target,
             Plans& next, int& best) {
    const Place at = line.placeOf(row.changedFirst);
    const int base = cost + moveCost(from, at);
    // Blanks from here to the end of the line: one ESC [ J.
    if (blankFrom(line.after, row.changedFirst, line.lastChanged)) {
        best = lesser(best, base + 3 + moveCost(at, target));
    }
    // Written again; blanks at the row's end by ESC [ K.
    consider(next, line.placeAfter(row.changedLast),
             base + (row.changedLast - row.changedFirst + 1));
    const int text = lastText(line.after, row.changedFirst, row.changedLast);
    if (text < row.changedLast) {
        consider(next, line.placeAfter(text), base + (text - row.changedFirst + 1) + 3);
    }
    // Shifted right by an inserted cell. A wider terminal would keep what
    // passes column 80 in sight: a row full to its end first loses its last
    // cell.
    if (shifted(line, row.changedFirst + 1, row.rowLast, 1)) {
        const Place rowEnd{at.row, columns};
        const bool full = cellAt(line.before, row.row * columns + columns - 1 - line.first) != ' ';
        const int reach =
            full ? moveCost(from, rowEnd) + 3 + moveCost(rowEnd, at) : moveCost(from, at);
        consider(next, line.placeAfter(row.changedFirst), cost + reach + 3 + 1);
    }
    // Shifted left by a deleted cell; the row's last cell comes new.
    if (shifted(line, row.changedFirst, row.rowLast - 1, -1)) {
        const bool endIsRowEnd = (line.first + row.rowLast) % columns == columns - 1;
        if (cellAt(line.after, row.rowLast) == ' ' &&
            (endIsRowEnd || row.rowLast >= line.lastChanged)) {
            consider(next, at, base + 3);
        } else {
            const Place last = line.placeOf(row.rowLast);
            consider(next, line.placeAfter(row.rowLast), base + 3 + moveCost(at, last) + 1);
        }
    }
}

}  // namespace

// The least an update of the line can cost, row by row, such that a
// terminal of any width from 80 columns on shows the same. Each row whose
// cells change is either written again from its first changed cell (with
// ESC [ K for blanks at its end), or shifted with one insert-character
// (ESC [ @, after an ESC [ P at column 80 where the row is full) or
// delete-character (ESC [ P) sequence and its one new cell written; blanks
// from some cell to the end of the line may instead go with one ESC [ J. The cursor moves between
// rows and back to the edit position at the fewest bytes.
int updateLowerBound(int startColumn, const std::string& before, std::size_t cursorBefore,
                     const std::string& after, std::size_t cursorAfter) {
    LineUpdate line{startColumn - 1, before, after,
                    static_cast<int>(std::max(before.size(), after.size()))};
    for (int i = 0; i < line.cells; ++i) {
        if (line.changes(i)) line.lastChanged = i;
    }
    const Place start = line.placeOfIndex(cursorBefore, before.size());
    const Place target = line.placeOfIndex(cursorAfter, after.size());
    if (line.lastChanged < 0) return moveCost(start, target);

    const int rows = (line.first + std::max(line.cells, 1) - 1) / columns + 1;
    Plans plans = {{start, 0}};
    int best = -1;
    for (int row = 0; row < rows; ++row) {
        const RowChange change = rowChange(line, row);
        if (change.changedFirst < 0) continue;
        Plans next;
        for (const auto& [from, cost] : plans)
            planRow(line, change, from, cost, target, next, best);
        plans = std::move(next);
    }
    for (const auto& [place, cost] : plans) best = lesser(best, cost + moveCost(place, target));
    return best;
}

// What the screens show, from the transcript of the same run with
// redirected input: a form feed for each cleared screen, a line feed for
// each line break (those at column 80 included), and the characters.
ScreenCount countScreens(const std::string& transcript) {
    ScreenCount count;
    for (const char c : transcript) {
        if (c == '\f')
            ++count.clears;
        else if (c == '\n')
            ++count.lineBreaks;
        else
            ++count.characters;
    }
    return count;
}

namespace {

// One row of a transcript line (at most 80 characters) on a blank screen;
// `endsRow` when nothing more is written on it (a line break or a wrap
// follows).
std::size_t rowCost(std::string_view row, bool endsRow, ForwardCost cost) {
    const bool blanksOnly = row.find_first_not_of(' ') == std::string_view::npos;
    if (endsRow && blanksOnly) return row.size();
    std::size_t total = 0;
    for (std::size_t at = 0; at < row.size();) {
        const bool blank = row[at] == ' ';
        const std::size_t runEnd =
            std::min(blank ? row.find_first_not_of(' ', at) : row.find(' ', at), row.size());
        const std::size_t length = runEnd - at;
        if (!blank) {
            total += length;
        } else if (runEnd < row.size() || !endsRow) {
            const int n = static_cast<int>(length);
            const int forward =
                n == 1 ? std::min(cost.one, cost.aroundCount + 1) : cost.aroundCount + digits(n);
            total += std::min(length, static_cast<std::size_t>(forward));
        }
        at = runEnd;
    }
    return total;
}

}  // namespace

std::size_t cursorForwardBound(const std::string& transcript, ForwardCost cost) {
    const std::size_t firstClear = transcript.find('\f');
    const std::string before = transcript.substr(0, std::min(firstClear, transcript.size()));
    std::size_t total = countScreens(before).bound();
    if (firstClear == std::string::npos) return total;
    std::string_view rest = std::string_view(transcript).substr(firstClear);
    while (!rest.empty()) {
        if (rest.front() == '\f') {
            total += 6;
            rest.remove_prefix(1);
            continue;
        }
        const std::size_t lineEnd = std::min(rest.find_first_of("\n\f"), rest.size());
        const bool broken = lineEnd < rest.size() && rest[lineEnd] == '\n';
        const std::string_view line = rest.substr(0, lineEnd);
        for (std::size_t row = 0; row < line.size(); row += columns) {
            const bool lastRow = row + columns >= line.size();
            total += rowCost(line.substr(row, columns), !lastRow || broken, cost);
        }
        if (broken) total += 2;
        rest.remove_prefix(lineEnd + (broken ? 1 : 0));
    }
    return total;
}

}  // namespace bench
