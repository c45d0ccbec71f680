// The record of the screen since its last clear, from which the screen is
// written again after the window changed size: it stays within its room,
// and what it writes again is the latest part of what was written, from
// the start of a row.

#include <gtest/gtest.h>

#include <string>

#include "console/editor/capabilities.hpp"
#include "console/editor/screen.hpp"
#include "console/screen_record.hpp"

namespace mvgen {
namespace {

TEST(ScreenRecord, WritesAgainTheLatestRowsWithinItsRoom) {
    const TerminalCapabilities xterm = xtermCapabilities();
    ScreenRecord record;
    startScreenRecord(record);
    const std::size_t room = record.writes.capacity();
    ScreenModel direct = terminalScreen(xterm, 80, TextRules::utf8Columns);
    std::string written;
    appendClearScreen(direct, written);
    recordClear(record);
    const auto wrapped = [&](std::string_view text) {
        appendWrapped(direct, text, written);
        recordWrite(record, ShownWrite::wrapped, text);
    };
    const auto lineBreak = [&] {
        appendLineBreak(direct, written);
        recordWrite(record, ShownWrite::lineBreak);
    };
    // A question refused again and again, on one screen.
    for (int refusal = 0; refusal < 2000; ++refusal) {
        wrapped("Have you read MVGEN26.DOC (Y/N)?");
        wrapped(std::string(refusal % 90, 'y'));
        lineBreak();
        lineBreak();
        wrapped("Redo from start");
        lineBreak();
    }
    wrapped("Have you read MVGEN26.DOC (Y/N)?");
    EXPECT_LE(record.writes.size(), screenRecordRoom);
    EXPECT_EQ(record.writes.capacity(), room);

    ScreenModel again = terminalScreen(xterm, 80, TextRules::utf8Columns);
    std::string out;
    ASSERT_TRUE(appendRecordedScreen(record, again, out));
    const std::string clear = "\x1b[H\x1b[J";
    ASSERT_TRUE(out.starts_with(clear));
    const std::string rows = out.substr(clear.size());
    ASSERT_GT(rows.size(), 24U * 20U);  // more than a screenful
    ASSERT_TRUE(written.ends_with(rows));
    EXPECT_EQ(written[written.size() - rows.size() - 1], '\n');
    EXPECT_EQ(again.column, direct.column);
}

TEST(ScreenRecord, NothingToWriteAgainBeforeAClear) {
    ScreenRecord record;
    startScreenRecord(record);
    recordWrite(record, ShownWrite::wrapped, "shown before the screen was cleared");
    const TerminalCapabilities xterm = xtermCapabilities();
    ScreenModel screen = terminalScreen(xterm, 80, TextRules::utf8Columns);
    std::string out;
    EXPECT_FALSE(appendRecordedScreen(record, screen, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace mvgen
