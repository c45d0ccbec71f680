// The line editor fed arbitrary keys. After every key the line keeps its
// invariants, and the bytes written for it, replayed into a model of an
// 80-column terminal, show exactly the prompt, the line and the cursor at
// the edit position.
//
// Input: the column where the answer starts, then keys, each a selector
// byte and what that key needs.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/limits.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "console/editor/text.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::broken;
using mvgen::fuzz::require;

namespace {

constexpr int width = mvgen::screenWidth;

// A cell holds the bytes of its glyph packed into one number; 0 is a cell
// never written.
using Glyph = std::uint32_t;

Glyph glyphOf(std::string_view bytes) {
    Glyph glyph = 0;
    for (const char c : bytes) glyph = glyph << 8 | static_cast<unsigned char>(c);
    return glyph;
}

const Glyph replacement = glyphOf("\xEF\xBF\xBD");  // what a terminal shows for a broken byte
const Glyph promptCell = 'p';
const Glyph blankCell = ' ';

// An xterm-like terminal whose first row is the row where the prompt
// stands, which is also the bottom row of the screen: a line feed there
// scrolls, a cursor move cannot go below it. Anything whose effect differs
// between terminals (a move out of the pending-wrap state other than a
// carriage return) counts as a fault.
struct Terminal {
    std::vector<std::array<Glyph, width>> rows{1};
    int row = 0;
    int column = 0;  // 0-based
    bool pendingWrap = false;
    std::string partial;  // an unfinished UTF-8 sequence

    void newRowIfNeeded() {
        if (row == static_cast<int>(rows.size())) rows.emplace_back();
    }

    void put(Glyph glyph) {
        if (pendingWrap) {
            column = 0;
            ++row;
            newRowIfNeeded();
            pendingWrap = false;
        }
        rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = glyph;
        if (column == width - 1) {
            pendingWrap = true;
        } else {
            ++column;
        }
    }

    void erase(int fromRow, int fromColumn, int toRow) {
        for (int r = fromRow; r <= toRow && r < static_cast<int>(rows.size()); ++r) {
            for (int c = r == fromRow ? fromColumn : 0; c < width; ++c) {
                rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 0;
            }
        }
    }

    // Inserts (count > 0) or deletes (count < 0) cells at the cursor: the
    // rest of the row moves right or left, cells pushed past the end are
    // lost, and the cells opened are blank.
    void shiftRow(int count) {
        auto& cells = rows[static_cast<std::size_t>(row)];
        const auto at = [&cells](int c) -> Glyph& { return cells[static_cast<std::size_t>(c)]; };
        if (count > 0) {
            for (int c = width - 1; c >= column; --c)
                at(c) = c - count >= column ? at(c - count) : 0;
        } else {
            for (int c = column; c < width; ++c) at(c) = c - count < width ? at(c - count) : 0;
        }
    }

    void control(char final, int count, bool countGiven) {
        require(!pendingWrap, "no cursor control while a wrap is pending");
        const int n = countGiven ? count : 1;
        switch (final) {
        case 'A':
            require(row - n >= 0, "the cursor stays on the answer's rows");
            row -= n;
            break;
        case 'B':
            require(row + n < static_cast<int>(rows.size()), "a move down stays on existing rows");
            row += n;
            break;
        case 'C':
            require(column + n < width, "a move right stays on the row");
            column += n;
            break;
        case 'D':
            require(column - n >= 0, "a move left stays on the row");
            column -= n;
            break;
        case 'G':
            require(n >= 1 && n <= width, "a column is on the row");
            column = n - 1;
            break;
        case 'K': erase(row, column, row); break;
        case 'J': erase(row, column, static_cast<int>(rows.size())); break;
        case '@': shiftRow(n); break;
        case 'P': shiftRow(-n); break;
        default: require(false, "only the listed control sequences are written");
        }
    }

    void glyphByte(unsigned char byte) {
        if (!partial.empty()) {
            std::string attempt = partial + static_cast<char>(byte);
            if (mvgen::utf8SequenceLength(attempt) == attempt.size()) {
                partial.clear();
                // U+0080 to U+009F are the C1 controls: CSI among them.
                require(!(attempt.size() == 2 && static_cast<unsigned char>(attempt[0]) == 0xC2 &&
                          static_cast<unsigned char>(attempt[1]) < 0xA0),
                        "no C1 control is written");
                put(glyphOf(attempt));
                return;
            }
            if (mvgen::isUtf8Prefix(attempt)) {
                partial = attempt;
                return;
            }
            // The broken beginning shows as one replacement, and the byte
            // is read afresh.
            partial.clear();
            put(replacement);
        }
        if (byte < 0x80) {
            put(byte);
        } else if (mvgen::isUtf8LeadByte(byte)) {
            partial = std::string(1, static_cast<char>(byte));
        } else {
            put(replacement);
        }
    }

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte >= 0x20 && byte != 0x7F) {
                glyphByte(byte);
                continue;
            }
            require(partial.empty(), "no control byte inside a character");
            switch (byte) {
            case '\r':
                column = 0;
                pendingWrap = false;
                break;
            case '\n':
                require(!pendingWrap, "no line feed while a wrap is pending");
                ++row;
                newRowIfNeeded();
                break;
            case '\b':
                require(!pendingWrap, "no backspace while a wrap is pending");
                require(column > 0, "a backspace stays on the row");
                --column;
                break;
            case 0x1B: {
                require(i + 1 < bytes.size() && bytes[i + 1] == '[',
                        "an escape starts a CSI sequence");
                i += 2;
                int count = 0;
                bool countGiven = false;
                while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
                    count = count * 10 + (bytes[i] - '0');
                    countGiven = true;
                    require(count <= 1000, "a count is small");
                    ++i;
                }
                if (i >= bytes.size()) broken("a CSI sequence is complete");
                control(bytes[i], count, countGiven);
                break;
            }
            default: require(false, "only CR, LF, BS and ESC are written as controls");
            }
        }
    }
};

// The glyph a terminal shows for one character of the line.
Glyph shownGlyph(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1 && first >= 0x80) return replacement;
    // A C1 control character is shown as the replacement too.
    if (character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) {
        return replacement;
    }
    return glyphOf(character);
}

void requireScreenShowsLine(const Terminal& terminal, const mvgen::LineEditor& editor,
                            const mvgen::LineView& view) {
    require(terminal.partial.empty(), "no character is left unfinished");
    const std::size_t cells = terminal.rows.size() * width;
    const auto shown = [&terminal](std::size_t cell) {
        return terminal.rows[cell / width][cell % width];
    };
    const auto start = static_cast<std::size_t>(view.startCell);
    require(start + mvgen::characterTotal(editor) <= cells,
            "every character is on an existing row");
    for (std::size_t cell = 0; cell < start; ++cell) {
        require(shown(cell) == promptCell, "the prompt stays as it was");
    }
    std::size_t cell = start;
    std::size_t offset = 0;
    for (const std::uint8_t length : editor.lengths) {
        require(shown(cell++) == shownGlyph(std::string_view(editor.text).substr(offset, length)),
                "each cell of the line shows its character");
        offset += length;
    }
    for (; cell < cells; ++cell) {
        require(shown(cell) == 0 || shown(cell) == blankCell,
                "the cells behind the line are blank");
    }
    // Where the cursor must stand: at the edit position, or waiting at
    // column 80 of the row before it.
    const int cursor = view.startCell + static_cast<int>(editor.position);
    require(view.cursorCell == cursor, "the view's cursor is at the edit position");
    // A wrap the view calls pending may stand on the prompt's last cell
    // without being pending on the terminal: the editor cannot write that
    // cell again. It makes no difference, since the pending-wrap state is
    // only ever left by a carriage return or a line break.
    const bool onPromptsLastCell = view.pendingWrap && cursor == view.startCell;
    require(terminal.pendingWrap == view.pendingWrap || onPromptsLastCell,
            "the wrap state is as the view says");
    if (view.pendingWrap) {
        require(cursor % width == 0 && terminal.row == cursor / width - 1 &&
                    terminal.column == width - 1,
                "a pending wrap waits at column 80 of the row before");
    } else {
        require(terminal.row == cursor / width && terminal.column == cursor % width,
                "the cursor stands at the edit position");
    }
    require(view.rowsShown <= static_cast<int>(terminal.rows.size()),
            "the view knows only existing rows");
}

void requireLineInvariants(const mvgen::LineEditor& editor, const mvgen::LineView& view) {
    require(editor.text.size() <= mvgen::maxAnswerBytes, "at most 255 bytes");
    std::size_t sum = 0;
    for (const std::uint8_t length : editor.lengths) sum += length;
    require(sum == editor.text.size(), "the characters' lengths add up to the text");
    for (const char c : editor.text) {
        require(!mvgen::isControlByte(static_cast<unsigned char>(c)),
                "no control byte in the line");
    }
    // The line splits into characters the way any reader of its bytes
    // splits them, so the screen and the line agree on what a character is.
    std::size_t offset = 0;
    for (const std::uint8_t length : editor.lengths) {
        require(mvgen::characterLengthAt(editor.text, offset) == length,
                "each character is one UTF-8 sequence or one other byte");
        offset += length;
    }
    require(editor.position <= mvgen::characterTotal(editor),
            "the edit position is within the line");
    require(mvgen::shownCharacters(view) == mvgen::characterTotal(editor),
            "the view shows every character");
}

std::string encodeUtf8(std::uint32_t point) {
    std::string out;
    if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (point & 0x3F));
    return out;
}

mvgen::KeyPress characterKey(std::uint32_t point) {
    if (point >= 0xD800 && point <= 0xDFFF) point -= 0x800;  // no surrogates
    const std::string bytes = encodeUtf8(point);
    mvgen::KeyPress press{mvgen::Key::character, {}, static_cast<std::uint8_t>(bytes.size())};
    for (std::size_t i = 0; i < bytes.size(); ++i) press.bytes[i] = bytes[i];
    return press;
}

mvgen::KeyPress named(mvgen::Key key) { return mvgen::KeyPress{key, {}, 0}; }

constexpr std::array namedKeys{
    mvgen::Key::up,  mvgen::Key::down,   mvgen::Key::left, mvgen::Key::right,  mvgen::Key::home,
    mvgen::Key::end, mvgen::Key::insert, mvgen::Key::del,  mvgen::Key::escape, mvgen::Key::unknown,
};

// Keys that edit often, so that lines grow long and wrap.
constexpr std::array<unsigned char, 8> editingBytes{0x08, 0x7F, 0x09, 0x01, 0x05, 0x0B, 0x15, 0x09};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    static const mvgen::TerminalCapabilities xterm = mvgen::xtermCapabilities();
    mvgen::ScreenModel screen = mvgen::terminalScreen(xterm, width, mvgen::TextRules::utf8Columns);
    screen.column = provider.ConsumeIntegralInRange<int>(1, width);
    screen.pendingWrap = screen.column == width && provider.ConsumeBool();

    Terminal terminal;
    for (int c = 0; c < screen.column - 1 + (screen.pendingWrap ? 1 : 0); ++c)
        terminal.put(promptCell);

    mvgen::LineEditor editor{mvgen::TextRules::utf8Columns};
    mvgen::LineView view = mvgen::startLineView(screen);
    std::string out;
    requireScreenShowsLine(terminal, editor, view);

    while (provider.remaining_bytes() > 0) {
        std::vector<mvgen::KeyPress> keys;
        const auto selector = provider.ConsumeIntegral<std::uint8_t>();
        if (selector < 64) {
            keys.push_back(mvgen::byteKey(provider.ConsumeIntegral<std::uint8_t>()));
        } else if (selector < 96) {
            keys.push_back(
                characterKey(provider.ConsumeIntegralInRange<std::uint32_t>(0x80, 0x10FFFF)));
        } else if (selector < 128) {
            keys.push_back(named(namedKeys[selector % namedKeys.size()]));
        } else if (selector < 160) {
            keys.push_back(mvgen::byteKey(editingBytes[selector % editingBytes.size()]));
        } else {
            // A run of letters, as if pasted.
            const auto count = provider.ConsumeIntegralInRange<std::size_t>(1, 40);
            for (std::size_t i = 0; i < count; ++i) {
                keys.push_back(
                    mvgen::byteKey(static_cast<unsigned char>('a' + (selector + i) % 26)));
            }
        }
        for (const mvgen::KeyPress& key : keys) {
            const mvgen::EditResult result = mvgen::applyKey(editor, key);
            out.clear();
            mvgen::appendLineUpdate(view, editor, result, out);
            switch (result.outcome) {
            case mvgen::EditOutcome::unchanged:
            case mvgen::EditOutcome::refused:
                require(out.empty(), "a key that changes nothing writes nothing");
                requireLineInvariants(editor, view);
                continue;
            case mvgen::EditOutcome::moved:
            case mvgen::EditOutcome::edited: break;
            case mvgen::EditOutcome::lineEnded:
            case mvgen::EditOutcome::breakRequested: {
                // The cursor went behind the text, and the console carries
                // on from there.
                terminal.feed(out);
                editor.position = mvgen::characterTotal(editor);
                requireScreenShowsLine(terminal, editor, view);
                const mvgen::ScreenModel after = mvgen::screenAfterLine(view, screen);
                require(after.column == terminal.column + 1,
                        "the console's cursor is where the terminal's is");
                // What the console writes next ("*Break*", say) stands right
                // behind the line, on the next row after column 80.
                mvgen::ScreenModel next = after;
                std::string behind;
                mvgen::appendWrapped(next, "*", behind);
                terminal.feed(behind);
                const int end = view.startCell + static_cast<int>(mvgen::characterTotal(editor));
                require(terminal.row == end / width &&
                            terminal.rows[static_cast<std::size_t>(end / width)]
                                         [static_cast<std::size_t>(end % width)] == '*',
                        "what follows the line stands right behind it");
                return 0;
            }
            }
            terminal.feed(out);
            requireLineInvariants(editor, view);
        }
        // A paste is looked at once it is all written, as the user sees it.
        requireScreenShowsLine(terminal, editor, view);
    }
    return 0;
}
