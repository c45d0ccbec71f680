#pragma once

// How output goes out on a line of a given speed: pure, so that the rule is
// read and tested without a terminal (output.cpp applies it).

#include <cstddef>

namespace mvgen {

struct LinePace {
    long bitsPerSecond = 0;      // the pace output keeps; 0: not paced
    std::size_t pieceBytes = 0;  // the most bytes of one write
};

// A pseudo-terminal tells 38400 bits/s unless its creator set another speed
// (the kernel's default, which terminal windows and SSH servers pass on),
// so that speed, or a faster one, says nothing about the line. A slower one
// was set on purpose: a serial line's own, or the speed a telnet server
// heard from its client.
inline constexpr long fastestPacedBitsPerSecond = 19200;

// Output goes out in pieces; before each one, input typed meanwhile is
// looked for, so a break key is noticed within a quarter second of the
// line's time. On a line that tells a slow speed (19200 bits/s or less) a
// piece is a quarter second of it, and output keeps the line's pace: the
// system then never holds more of a screen than that. Elsewhere (a speed of
// 0 tells none) a piece is never smaller than 256 bytes, and on a fast line
// most screens go out in one write.
LinePace linePace(long bitsPerSecond);

}  // namespace mvgen
