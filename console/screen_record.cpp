/*
 * Keeps the writes made since the last clear as entries packed into one string, and plays them
 * back through a screen model. Nothing is recorded until recordClear has run; recordWrite then
 * appends entries, giving up the oldest rows when room runs short, and appendRecordedScreen walks
 * them from the front. Every walk counts on the string starting at a header, so bytes come and go
 * only as whole entries.
 */
#include "console/screen_record.hpp"

namespace mvgen {

namespace {

constexpr std::size_t headerSize = 3;
constexpr std::size_t longestText = 0xFFFF;

struct Write {
    ShownWrite kind;
    std::string_view text;
    std::size_t size;  // header and text
};

Write writeAt(std::string_view writes, std::size_t offset) {
    // A plain char may be signed, so each byte is made unsigned first: 0x01 and 0x2C then give 256
    // + 44 = 300.
    const auto high = static_cast<unsigned char>(writes[offset + 1]);
    const auto low = static_cast<unsigned char>(writes[offset + 2]);
    const std::size_t length = (static_cast<std::size_t>(high) << 8U) | low;
    return {static_cast<ShownWrite>(writes[offset]), writes.substr(offset + headerSize, length),
            headerSize + length};
}

// Drops the oldest rows, up to and with a line break, until `needed` more
// bytes fit; false when no line break is left to drop up to.
bool makeRoom(ScreenRecord& record, std::size_t needed) {
    while (record.writes.size() + needed > screenRecordRoom) {
        std::size_t offset = 0;
        bool dropped = false;
        while (offset < record.writes.size()) {
            const Write write = writeAt(record.writes, offset);
            offset += write.size;
            if (write.kind == ShownWrite::lineBreak) {
                // The line break goes too, so what remains starts at the beginning of a row. The
                // erase leaves `write.text` dangling, so the walk starts over.
                record.writes.erase(0, offset);
                dropped = true;
                break;
            }
        }
        if (!dropped) return false;
    }
    return true;
}

}  // namespace

void startScreenRecord(ScreenRecord& record) { record.writes.reserve(screenRecordRoom); }

void recordClear(ScreenRecord& record) {
    record.writes.clear();
    record.fromClear = true;
}

void recordWrite(ScreenRecord& record, ShownWrite kind, std::string_view text) {
    if (!record.fromClear) return;
    const std::size_t needed = headerSize + text.size();
    // The length is checked first because two bytes cannot hold more; makeRoom may already have
    // dropped rows when it fails.
    if (text.size() > longestText || !makeRoom(record, needed)) {
        // Nothing the program writes comes near; the screen is then only
        // written again after the next clear.
        record.writes.clear();
        record.fromClear = false;
        return;
    }
    record.writes += static_cast<char>(kind);
    record.writes += static_cast<char>(text.size() >> 8U);
    record.writes += static_cast<char>(text.size() & 0xFFU);
    record.writes += text;
}

bool appendRecordedScreen(const ScreenRecord& record, ScreenModel& screen, std::string& out) {
    if (!record.fromClear) return false;
    appendClearScreen(screen, out);
    for (std::size_t offset = 0; offset < record.writes.size();) {
        const Write write = writeAt(record.writes, offset);
        offset += write.size;
        switch (write.kind) {
        case ShownWrite::byWritingRule: appendByWritingRule(screen, write.text, out); break;
        case ShownWrite::wrapped: appendWrapped(screen, write.text, out); break;
        case ShownWrite::lineBreak: appendLineBreak(screen, out); break;
        }
    }
    return true;
}

}  // namespace mvgen
