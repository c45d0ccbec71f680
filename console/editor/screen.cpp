#include "console/editor/screen.hpp"

#include <algorithm>

namespace mvgen {

namespace {

const char* const replacementCharacter = "\xEF\xBF\xBD";

const TerminalCapabilities& terminalOf(const ScreenModel& screen) {
    return screen.capabilities.get();
}

// The cheaper of a single-step sequence sent `count` times and the counted
// sequence; empty when the terminal has neither.
std::string repeatedOrCounted(const std::string& single, const CountedSequence& counted,
                              std::size_t count) {
    std::string best = expandCounted(counted, static_cast<int>(count));
    if (!single.empty() && (best.empty() || single.size() * count <= best.size())) {
        best.clear();
        for (std::size_t i = 0; i < count; ++i) best += single;
    }
    return best;
}

// The cheapest way to go from one column to another on the same row, the
// cursor not in the pending-wrap state, among the terminal's sequences.
std::string horizontalMove(const TerminalCapabilities& terminal, int from, int to,
                           std::string_view rewrite) {
    if (from == to) return {};
    std::string best = expandCounted(terminal.toColumn, to - 1);
    const auto consider = [&best](std::string candidate) {
        if (!candidate.empty() && (best.empty() || candidate.size() < best.size())) {
            best = std::move(candidate);
        }
    };
    if (to == 1) consider(terminal.carriageReturn);
    if (to < from) {
        consider(
            repeatedOrCounted(terminal.left, terminal.leftBy, static_cast<std::size_t>(from - to)));
    } else {
        consider(repeatedOrCounted(terminal.right, terminal.rightBy,
                                   static_cast<std::size_t>(to - from)));
        consider(std::string(rewrite));
    }
    return best;
}

// Whether a blank written now lands on a cell known to be blank.
bool canHoldBlank(const ScreenModel& screen) {
    return screen.kind == OutputKind::terminal && screen.rowAheadBlank && !screen.pendingWrap;
}

// The held blanks fill the row from its first column: a line of blanks only.
bool heldBlanksFillRow(const ScreenModel& screen) {
    const int pastRun = screen.pendingWrap ? screen.width + 1 : screen.column;
    return pastRun - screen.heldBlanks == 1;
}

// Moves over characters that fit in the rest of the row.
void advanceColumns(ScreenModel& screen, int count) {
    screen.column += count;
    if (screen.column > screen.width) {
        screen.column = screen.width;
        screen.pendingWrap = true;
    }
}

void holdBlanks(ScreenModel& screen, int count) {
    screen.heldBlanks += count;
    advanceColumns(screen, count);
}

// ASCII characters that all fit in the rest of the row, the wrap not pending.
void appendAsciiRun(ScreenModel& screen, std::string_view run, std::string& out) {
    if (!canHoldBlank(screen)) {
        out += run;
        advanceColumns(screen, static_cast<int>(run.size()));
        return;
    }
    while (!run.empty()) {
        const std::size_t blanks = std::min(run.find_first_not_of(' '), run.size());
        if (blanks > 0) {
            holdBlanks(screen, static_cast<int>(blanks));
            run.remove_prefix(blanks);
            continue;
        }
        const std::size_t others = std::min(run.find(' '), run.size());
        sendHeldBlanks(screen, out);
        out += run.substr(0, others);
        advanceColumns(screen, static_cast<int>(others));
        run.remove_prefix(others);
    }
}

int widthFor(int columns) {
    // A window too narrow for anything keeps a few columns to write in.
    constexpr int narrowest = 8;
    return columns <= 0 ? screenWidth : std::clamp(columns, narrowest, screenWidth);
}

// The columns the program writes in, and what the terminal does behind the
// last of them.
void layOutFor(ScreenModel& screen, const TerminalCapabilities& capabilities, int columns) {
    // A line that reports no size (0 x 0, as a serial line does) has the
    // width that the terminal's entry gives it.
    if (columns <= 0) columns = capabilities.entryColumns;
    screen.width = widthFor(columns);
    screen.widthIsTerminals = columns <= screenWidth;
    if (columns > screenWidth) {
        // Wider than the screen's 80 columns, the terminal never wraps at
        // column 80 of its own; the program breaks the line there itself.
        screen.lastColumn = LastColumn::waits;
        return;
    }
    screen.lastColumn = capabilities.lastColumn;
    if (screen.lastColumn == LastColumn::unknown) {
        // Its last column stays unused: the cursor behind the column before
        // it stands in that last column on every kind of terminal, and the
        // program breaks each row there itself.
        --screen.width;
        screen.widthIsTerminals = false;
        screen.lastColumn = LastColumn::waits;
    }
}

}  // namespace

ScreenModel terminalScreen(const TerminalCapabilities& capabilities, int columns, TextRules rules) {
    ScreenModel screen(rules);
    screen.kind = OutputKind::terminal;
    layOutFor(screen, capabilities, columns);
    screen.capabilities = capabilities;
    const CountedSequence& forward = capabilities.rightBy;
    screen.forward.one = capabilities.right;
    screen.forward.countedBefore = forward.offset == 0 ? forward.before : std::string();
    screen.forward.countedAfter = forward.offset == 0 ? forward.after : std::string();
    return screen;
}

void resizeScreen(ScreenModel& screen, int columns) {
    if (screen.kind != OutputKind::terminal) return;
    layOutFor(screen, terminalOf(screen), columns);
    if (screen.column > screen.width) {
        screen.column = screen.width;
        screen.pendingWrap = false;
    }
    // What the screen holds was laid out for the old width.
    screen.rowAheadBlank = false;
    screen.rowsBelowBlank = false;
}

std::string blanksOrForward(const CursorForward& forward, int count) {
    std::string best(static_cast<std::size_t>(count), ' ');
    const auto consider = [&best](std::string candidate) {
        if (!candidate.empty() && candidate.size() < best.size()) best = std::move(candidate);
    };
    if (count == 1) consider(forward.one);
    if (!forward.countedBefore.empty() || !forward.countedAfter.empty()) {
        consider(forward.countedBefore + std::to_string(count) + forward.countedAfter);
    }
    return best;
}

void sendHeldBlanks(ScreenModel& screen, std::string& out) {
    const int held = screen.heldBlanks;
    if (held == 0) return;
    screen.heldBlanks = 0;
    if (!screen.pendingWrap) {
        out += blanksOrForward(screen.forward, held);
        return;
    }
    // A blank in the last column leaves the terminal's cursor as any
    // character there does; a cursor-forward sequence would stop short of
    // that.
    if (held > 1) out += blanksOrForward(screen.forward, held - 1);
    out += ' ';
}

int roomLeft(const ScreenModel& screen) {
    return screen.pendingWrap ? 0 : screen.width + 1 - screen.column;
}

void appendLineBreak(ScreenModel& screen, std::string& out) {
    // Whether the terminal's cursor went on to the next row by itself: only
    // when the characters up to the last column were written.
    bool wrapped = screen.pendingWrap && screen.lastColumn == LastColumn::wraps;
    if (screen.heldBlanks > 0) {
        if (heldBlanksFillRow(screen)) {
            out.append(static_cast<std::size_t>(screen.heldBlanks), ' ');
        } else {
            wrapped = false;
        }
    }
    // Blanks behind the row's last character are blank cells already.
    screen.heldBlanks = 0;
    if (screen.kind != OutputKind::terminal) {
        out += '\n';
    } else if (!wrapped) {
        out += "\r\n";
    }
    screen.column = 1;
    screen.pendingWrap = false;
    screen.rowAheadBlank = screen.rowsBelowBlank;
}

void appendClearScreen(ScreenModel& screen, std::string& out) {
    screen.heldBlanks = 0;
    if (screen.kind != OutputKind::terminal) {
        out += '\f';
    } else if (!terminalOf(screen).clearScreen.empty()) {
        // Home and erase to the end of the screen clear it as well, and an
        // xterm's entry spells them shorter than its clear.
        const TerminalCapabilities& terminal = terminalOf(screen);
        const std::string homeAndErase = terminal.home + terminal.eraseToScreenEnd;
        const bool both = !terminal.home.empty() && !terminal.eraseToScreenEnd.empty();
        out += both && homeAndErase.size() < terminal.clearScreen.size() ? homeAndErase
                                                                         : terminal.clearScreen;
    } else {
        // A terminal that cannot clear (TERM=dumb) starts the next screen on
        // a row of its own, and nothing is known to be blank.
        if (screen.column != 1 || screen.pendingWrap) appendLineBreak(screen, out);
        screen.column = 1;
        screen.pendingWrap = false;
        screen.rowAheadBlank = false;
        screen.rowsBelowBlank = false;
        return;
    }
    screen.column = 1;
    screen.pendingWrap = false;
    screen.rowAheadBlank = true;
    screen.rowsBelowBlank = true;
}

void appendBeep(const ScreenModel& screen, std::string& out) {
    if (screen.kind == OutputKind::terminal) out += terminalOf(screen).beep;
}

std::string_view shownCharacter(OutputKind kind, std::string_view character) {
    if (kind != OutputKind::terminal || character.empty()) return character;
    return shownCharacter(characterAt(TextRules::utf8Columns, character, 0), character);
}

std::string_view shownCharacter(const CharacterCells& cells, std::string_view character) {
    return cells.shownAsIs ? character : replacementCharacter;
}

void appendCharacter(ScreenModel& screen, std::string_view bytes, std::string& out) {
    // The program breaks lines at the last column itself, so that a wider
    // terminal shows the same screens.
    if (screen.pendingWrap) appendLineBreak(screen, out);
    if (bytes == " " && canHoldBlank(screen)) {
        holdBlanks(screen, 1);
        return;
    }
    if (screen.kind != OutputKind::terminal) {
        out += bytes;
        advanceColumns(screen, 1);
        return;
    }
    const CharacterCells cells = characterAt(screen.rules, bytes, 0);
    if (cells.cells > roomLeft(screen)) {
        // A wide character in the last column: a blank there, and the
        // character on the next row.
        sendHeldBlanks(screen, out);
        out += ' ';
        advanceColumns(screen, 1);
        appendLineBreak(screen, out);
    }
    sendHeldBlanks(screen, out);
    out += shownCharacter(cells, bytes);
    advanceColumns(screen, cells.cells);
}

void appendWrapped(ScreenModel& screen, std::string_view text, std::string& out) {
    for (std::size_t offset = 0; offset < text.size();) {
        // A run of ASCII characters that fits in the row goes out in one
        // piece: written character by character, the screens took a fifth
        // of a scripted run's time.
        const std::size_t room = screen.pendingWrap ? static_cast<std::size_t>(screen.width)
                                                    : static_cast<std::size_t>(roomLeft(screen));
        std::size_t run = 0;
        while (run < room && offset + run < text.size() &&
               static_cast<unsigned char>(text[offset + run]) < 0x80) {
            ++run;
        }
        // The last ASCII character before a combining one goes with it, so
        // that the mark is shown on its letter, not as a character alone.
        if (run > 0 && screen.kind == OutputKind::terminal && offset + run < text.size() &&
            joinsPreviousCharacter(screen.rules, text.substr(offset + run))) {
            --run;
        }
        if (run == 0) {
            const std::size_t length = screen.kind == OutputKind::terminal
                                           ? characterAt(screen.rules, text, offset).length
                                           : characterLengthAt(text, offset);
            appendCharacter(screen, text.substr(offset, length), out);
            offset += length;
            continue;
        }
        if (screen.pendingWrap) appendLineBreak(screen, out);
        appendAsciiRun(screen, text.substr(offset, run), out);
        offset += run;
    }
}

void appendByWritingRule(ScreenModel& screen, std::string_view text, std::string& out) {
    const bool rowStarted = screen.column != 1 || screen.pendingWrap;
    const std::size_t cells = screen.kind == OutputKind::terminal
                                  ? cellCount(screen.rules, text)
                                  : characterCount(TextRules::utf8Columns, text);
    if (rowStarted && !text.empty() && cells > static_cast<std::size_t>(roomLeft(screen))) {
        appendLineBreak(screen, out);
    }
    appendWrapped(screen, text, out);
}

void appendCursorMove(const TerminalCapabilities& capabilities, const CursorPlace& from,
                      const CursorPlace& to, std::string_view rewrite, std::string& out) {
    int column = from.column;
    if (from.pendingWrap) {
        // Terminals differ on relative moves out of the pending-wrap state;
        // a carriage return settles it the same way everywhere.
        out += capabilities.carriageReturn;
        column = 1;
    }
    if (to.row < from.row) {
        out += repeatedOrCounted(capabilities.up, capabilities.upBy,
                                 static_cast<std::size_t>(from.row - to.row));
    }
    if (to.row > from.row) {
        // The rows below exist already, so nothing scrolls.
        out += repeatedOrCounted(capabilities.down, capabilities.downBy,
                                 static_cast<std::size_t>(to.row - from.row));
    }
    out += horizontalMove(capabilities, column, to.column, rewrite);
}

std::string insertCellsSequence(const TerminalCapabilities& capabilities, std::size_t count) {
    return repeatedOrCounted(capabilities.insertCell, capabilities.insertCells, count);
}

std::string deleteCellsSequence(const TerminalCapabilities& capabilities, std::size_t count) {
    return repeatedOrCounted(capabilities.deleteCell, capabilities.deleteCells, count);
}

}  // namespace mvgen
