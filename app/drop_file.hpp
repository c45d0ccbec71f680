#pragma once

// The drop file that BBS software writes for a door it starts: the
// DOOR32.SYS format, 11 lines of text. mvgen takes three of them: the
// caller's time left, the caller's terminal and the node. Pure: the file's
// bytes in, the values or the first problem out.

#include <cstdint>
#include <string>
#include <string_view>

namespace mvgen {

// Line 10: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGraphics. Every kind
// beyond ASCII understands ANSI.
enum class DropFileEmulation { ascii, ansi };

struct DropFile {
    int minutesLeft = 0;  // line 9
    DropFileEmulation emulation = DropFileEmulation::ansi;
    int node = 0;  // line 11
};

enum class DropFileProblem {
    none,
    tooLarge,     // more bytes than any drop file holds
    lineTooLong,  // a line of more than maxDropFileLineBytes
    tooShort,     // fewer than 11 lines
    timeLeft,     // line 9 is no number of minutes
    emulation,    // line 10 is no emulation number
    node,         // line 11 is no node number
};

struct DropFileReading {
    DropFileProblem problem = DropFileProblem::none;
    int line = 0;  // where the problem is; 0 for the file as a whole
    DropFile values;
};

// A drop file is a few hundred bytes; these bound what is read of one.
constexpr std::size_t maxDropFileBytes = 4096;
constexpr std::size_t maxDropFileLineBytes = 255;

// Lines end in CR LF or LF; the last may end without one. Lines after the
// 11th are not read. Numbers may have blanks around them.
DropFileReading parseDropFile(std::string_view bytes);

// What is wrong, for a message behind the file's name (and line); it quotes
// nothing of the file, which comes from outside.
std::string describeDropFileProblem(const DropFileReading& reading);

// How long the call may last from the start, in milliseconds: up to a
// minute before the caller's time runs out, so that the notice comes while
// the board still gives the caller time to read it, and the board's own
// timer never cuts the caller off in mid-screen. No time for the call: 0.
std::int64_t callLengthMs(const DropFile& dropFile);

}  // namespace mvgen
