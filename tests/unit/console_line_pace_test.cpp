// The line's speed decides whether output keeps its pace and how long a
// piece of output is.

#include <gtest/gtest.h>

#include <cstddef>

#include "console/terminal/line_pace.hpp"

namespace mvgen {
namespace {

struct PaceCase {
    long bitsPerSecond;
    long pace;  // 0: not paced
    std::size_t pieceBytes;
};

TEST(LinePace, SlowLinesUpTo19200AreKeptToTheirPaceAndFasterOnesAreNot) {
    const PaceCase cases[] = {
        {0, 0, 256},  // a line that tells no speed
        {300, 300, 7},
        {1200, 1200, 30},
        {2400, 2400, 60},
        {9600, 9600, 240},
        // The boundary, on both sides.
        {19199, 19199, 479},
        {19200, 19200, 480},
        {19201, 0, 480},
        // A pseudo-terminal's default tells nothing about the line.
        {38400, 0, 960},
        {115200, 0, 2880},
        {-1, 0, 256},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.bitsPerSecond);
        const LinePace pace = linePace(c.bitsPerSecond);
        EXPECT_EQ(pace.bitsPerSecond, c.pace);
        EXPECT_EQ(pace.pieceBytes, c.pieceBytes);
    }
}

}  // namespace
}  // namespace mvgen
