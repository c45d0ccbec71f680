#pragma once

// The lower bounds that the benchmark sets mvgen's bytes against: the least
// a terminal needs to show what the screens show, and the least an update of
// a line being edited can cost.

#include <cstddef>
#include <string>

namespace bench {

// A cursor place on the rows of a line being edited, counted from the
// line's first row; column 81 stands for the pending wrap behind column 80.
struct Place {
    int row = 0;
    int column = 1;
};

// The fewest bytes that move the cursor between two places of the line,
// with CR, BS, LF, the characters shown (written again) and ESC [ n
// A/B/C/D/G.
int moveCost(Place from, Place to);

// The least an update of a line that starts in column `startColumn` can
// cost, from `before` with the edit position `cursorBefore` to `after` with
// `cursorAfter`, such that a terminal of any width from 80 columns on shows
// the same (the rules are in cost_model.cpp).
int updateLowerBound(int startColumn, const std::string& before, std::size_t cursorBefore,
                     const std::string& after, std::size_t cursorAfter);

// What a transcript of redirected output shows: characters, line breaks and
// cleared screens. On a terminal each line break costs two bytes (CR LF)
// and each cleared screen six (ESC [ H ESC [ J): the wire's lower bound.
struct ScreenCount {
    std::size_t characters = 0, lineBreaks = 0, clears = 0;
    std::size_t bound() const { return characters + 2 * lineBreaks + 6 * clears; }
};

// A form feed for each cleared screen, a line feed for each line break
// (those at column 80 included), and the characters.
ScreenCount countScreens(const std::string& transcript);

// What a terminal's cursor-forward sequences cost: cuf1, and cuf as the
// bytes around its count (ESC [ n C: 3).
struct ForwardCost {
    int one = 3;
    int aroundCount = 3;
};

// The wire's lower bound when blanks on a blank screen may go as cursor
// moves: as ScreenCount's, but each run of blanks on a row after the first
// cleared screen costs the cheaper of its blanks and one cursor-forward
// sequence, and a run that ends a row with other characters on it costs
// nothing; a row of blanks only keeps them (the screens' blank lines).
std::size_t cursorForwardBound(const std::string& transcript, ForwardCost cost);

}  // namespace bench
