#include "bench/cost_model.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench {
namespace {

TEST(CostModel, CursorMovesTakeTheCheapestSequence) {
    struct Case {
        const char* name;
        Place from, to;
        int bytes;
    };
    const std::vector<Case> cases{
        {"stay", {0, 10}, {0, 10}, 0},
        {"one left: BS", {0, 50}, {0, 49}, 1},
        {"one right: the character written again", {0, 10}, {0, 11}, 1},
        {"ten left: ESC [ 10 D", {0, 50}, {0, 40}, 5},
        {"to column 1 from the pending wrap: CR", {0, 81}, {0, 1}, 1},
        {"to column 7 from afar: ESC [ 7 G", {0, 60}, {0, 7}, 4},
        {"one row up: ESC [ A", {1, 10}, {0, 10}, 3},
        {"one row down: LF", {0, 10}, {1, 10}, 1},
        {"two rows down to column 1: LF LF CR", {0, 40}, {2, 1}, 3},
        {"two rows up to column 7: ESC [ 2 A ESC [ 7 G", {2, 47}, {0, 7}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(moveCost(c.from, c.to), c.bytes);
    }
}

std::string longAnswer() {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    while (text.size() < 200) text += alphabet[text.size() % alphabet.size()];
    return text;
}

// The editing figure's line: 200 characters from column 7, on rows of 80.
TEST(CostModel, LineUpdatesOfTheEditingFigure) {
    const std::string line = longAnswer();
    std::string inserted = line;
    inserted.insert(10, "X");
    std::string deleted = line;
    deleted.erase(10, 1);
    struct Case {
        const char* name;
        std::string before;
        std::size_t cursorBefore;
        std::string after;
        std::size_t cursorAfter;
        int bytes;
    };
    const std::vector<Case> cases{
        {"nothing changes", line, 200, line, 200, 0},
        {"a character typed at the end", "abc", 3, "abcd", 4, 1},
        {"a character typed over another", "abc", 1, "aXc", 2, 1},
        {"Home from the end: up two rows, to column 7", line, 200, line, 0, 8},
        // ESC [ @ X on each of the three rows, and the moves between them.
        {"one character inserted", line, 10, inserted, 11, 46},
        // ESC [ P on each row, the character that comes up from the next row.
        {"one character deleted", line, 10, deleted, 10, 34},
        // Back to the start, then one ESC [ J.
        {"the whole line erased", deleted, 199, "", 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(updateLowerBound(7, c.before, c.cursorBefore, c.after, c.cursorAfter), c.bytes);
    }
}

TEST(CostModel, ScreensCostTheirCharactersTwoBytesAPerLineBreakAndSixAClear) {
    const ScreenCount count = countScreens("\fTitle\nPress any key\n\fNext: Y\n");
    EXPECT_EQ(count.clears, 2U);
    EXPECT_EQ(count.lineBreaks, 3U);
    EXPECT_EQ(count.characters, 25U);
    EXPECT_EQ(count.bound(), 43U);
}

TEST(CostModel, CursorForwardBoundCostsBlankRunsOnBlankRows) {
    struct Case {
        const char* name;
        std::string transcript;
        std::size_t bytes;
    };
    const std::string row75(75, 'a');
    const std::vector<Case> cases{
        {"five blanks: ESC [ 5 C", "\fa     b\n", 6 + 1 + 4 + 1 + 2},
        {"four blanks: as long, the blanks", "\fa    b\n", 6 + 6 + 2},
        {"two blanks between sentences", "\fa.  B\n", 6 + 5 + 2},
        {"twelve blanks: ESC [ 12 C", "\f" + std::string(12, ' ') + "x\n", 6 + 5 + 1 + 2},
        {"blanks ending a line cost nothing", "\fat   \n", 6 + 2 + 2},
        {"a blank line keeps its one space", "\f \n", 6 + 1 + 2},
        {"before the first clear, blanks as they are", "a     b\n\f", 7 + 2 + 6},
        // Five blanks end the first row at the wrap, five open the second.
        {"a run across column 80", "\f" + row75 + std::string(10, ' ') + "b\n", 6 + 75 + 4 + 1 + 2},
        {"blanks before a wait are sent", "\fName:      ", 6 + 5 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cursorForwardBound(c.transcript, ForwardCost{}), c.bytes);
    }
    // Without the cursor-forward sequences the bound is the blanks' one,
    // but for blanks that end a line.
    EXPECT_EQ(cursorForwardBound("\fa     b\n", ForwardCost{100, 100}), 6U + 7 + 2);
}

}  // namespace
}  // namespace bench
