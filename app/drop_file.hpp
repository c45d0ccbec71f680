#pragma once

// The drop file that BBS software writes for a door it starts, in any of
// the three formats boards hand their doors: DOOR32.SYS (11 lines),
// DOOR.SYS (the GAP format, 31 or 52 lines) and DORINFO1.DEF (13 lines).
// The content tells them apart, not the name. mvgen takes three values: the
// caller's time left, the caller's terminal and the node. Pure: the file's
// bytes in, the values or the first problem out.

#include <cstdint>
#include <string>
#include <string_view>

namespace mvgen {

// DOOR32.SYS: line 1 is the kind of connection, a number; DOOR.SYS: line 1
// is the serial port ("COM1:", "COM0:" for a local call); DORINFO1.DEF:
// line 4 is the serial port ("COM1").
enum class DropFileFormat { door32Sys, doorSys, dorinfoDef };

// Every kind of graphics beyond plain text understands ANSI.
enum class DropFileEmulation { ascii, ansi };

struct DropFile {
    DropFileFormat format = DropFileFormat::door32Sys;
    int minutesLeft = 0;
    DropFileEmulation emulation = DropFileEmulation::ansi;
    int node = 0;
};

enum class DropFileProblem {
    none,
    tooLarge,       // more bytes than any drop file holds
    unknownFormat,  // none of the three formats' marks
    lineTooLong,    // a line of more than maxDropFileLineBytes
    tooShort,       // fewer lines than the format has
    timeLeft,       // no number of minutes where the time left stands
    emulation,      // no emulation the format knows where it stands
    node,           // no node number where it stands
};

struct DropFileReading {
    DropFileProblem problem = DropFileProblem::none;
    int line = 0;     // where the problem is; 0 for the file as a whole
    DropFile values;  // values.format: the format it was read as
};

// A drop file is a few hundred bytes; these bound what is read of one.
constexpr std::size_t maxDropFileBytes = 4096;
constexpr std::size_t maxDropFileLineBytes = 255;

// Lines end in CR LF or LF; the last may end without one. Lines after the
// format's last one mvgen reads are not looked at. Numbers may have blanks
// around them. DORINFO1.DEF holds no node: some BBS software names the file
// of node N DORINFON.DEF, so the node is the number in a name of that form
// (`fileName`, with or without its directory) and 1 otherwise.
DropFileReading parseDropFile(std::string_view bytes, std::string_view fileName);

// "DOOR32.SYS", "DOOR.SYS" or "DORINFO1.DEF".
const char* dropFileFormatName(DropFileFormat format);

// What is wrong, for a message behind the file's name (and line); it quotes
// nothing of the file, which comes from outside and holds the caller's
// password.
std::string describeDropFileProblem(const DropFileReading& reading);

// How long the call may last from the start, in milliseconds: up to a
// minute before the caller's time runs out, so that the notice comes while
// the board still gives the caller time to read it, and the board's own
// timer never cuts the caller off in mid-screen. No time for the call: 0.
std::int64_t callLengthMs(const DropFile& dropFile);

}  // namespace mvgen
