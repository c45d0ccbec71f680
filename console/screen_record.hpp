#pragma once

// What the program has written on the screen since it last cleared it, kept
// as the writes that made it: a text by the writing rule, a text wrapped at
// the last column, a line break. After the window changed size the terminal
// has cut its rows or wrapped them anew, and the program cannot tell which;
// a screen cleared and written again for the new width is right on both.
//
// The record has a fixed room, given once: when it is full, the oldest rows
// make way (they scrolled off the top long before).

#include <cstddef>
#include <string>
#include <string_view>

#include "console/editor/screen.hpp"

namespace mvgen {

enum class ShownWrite : char { byWritingRule = 'r', wrapped = 'w', lineBreak = 'b' };

struct ScreenRecord {
    // Each write as its kind, its text's length in two bytes, and the text.
    std::string writes;
    // The screen was cleared, and `writes` holds everything since, from
    // the start of a row; otherwise the screen cannot be written again.
    bool fromClear = false;
};

// Room for several screens of text: a screen of 24 rows holds 1,920 cells.
inline constexpr std::size_t screenRecordRoom = 8192;

// Gives the record its room, once.
void startScreenRecord(ScreenRecord& record);
void recordClear(ScreenRecord& record);
void recordWrite(ScreenRecord& record, ShownWrite kind, std::string_view text = {});

// Clears the screen and writes again what the record holds, laid out for the
// screen's width now; false, with nothing written, where the record does not
// go back to a cleared screen.
bool appendRecordedScreen(const ScreenRecord& record, ScreenModel& screen, std::string& out);

}  // namespace mvgen
