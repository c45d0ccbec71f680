#include "console/editor/screen.hpp"

#include <algorithm>

#include "console/editor/text.hpp"

namespace mvgen {

namespace {

// The cheapest way to go from one column to another on the same row, the
// cursor not in the pending-wrap state.
std::string horizontalMove(int from, int to, std::string_view rewrite) {
    if (from == to) return {};
    std::string best = "\x1b[" + std::to_string(to) + "G";
    const auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (to == 1) consider("\r");
    if (to < from) {
        consider(std::string(static_cast<std::size_t>(from - to), '\b'));
        consider(controlSequence(static_cast<std::size_t>(from - to), 'D'));
    } else {
        consider(controlSequence(static_cast<std::size_t>(to - from), 'C'));
        if (!rewrite.empty()) consider(std::string(rewrite));
    }
    return best;
}

// Whether a blank written now lands on a cell known to be blank.
bool canHoldBlank(const ScreenModel& screen) {
    return screen.kind == OutputKind::terminal && screen.rowAheadBlank && !screen.pendingWrap;
}

// The held blanks fill the row from its first column: a line of blanks only.
bool heldBlanksFillRow(const ScreenModel& screen) {
    const int pastRun = screen.pendingWrap ? screenWidth + 1 : screen.column;
    return pastRun - screen.heldBlanks == 1;
}

// Moves over characters that fit in the rest of the row.
void advanceColumns(ScreenModel& screen, int count) {
    screen.column += count;
    if (screen.column > screenWidth) {
        screen.column = screenWidth;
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

}  // namespace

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
    // A blank in column 80 leaves the terminal's cursor as any character
    // there does; a cursor-forward sequence would stop short of that.
    if (held > 1) out += blanksOrForward(screen.forward, held - 1);
    out += ' ';
}

std::string controlSequence(std::size_t count, char final) {
    std::string sequence = "\x1b[";
    if (count != 1) sequence += std::to_string(count);
    sequence += final;
    return sequence;
}

int roomLeft(const ScreenModel& screen) {
    return screen.pendingWrap ? 0 : screenWidth + 1 - screen.column;
}

void appendLineBreak(ScreenModel& screen, std::string& out) {
    if (screen.heldBlanks > 0 && heldBlanksFillRow(screen)) {
        out.append(static_cast<std::size_t>(screen.heldBlanks), ' ');
    }
    // Blanks behind the row's last character are blank cells already.
    screen.heldBlanks = 0;
    out += screen.kind == OutputKind::terminal ? "\r\n" : "\n";
    screen.column = 1;
    screen.pendingWrap = false;
    screen.rowAheadBlank = screen.rowsBelowBlank;
}

void appendClearScreen(ScreenModel& screen, std::string& out) {
    screen.heldBlanks = 0;
    out += screen.kind == OutputKind::terminal ? "\x1b[H\x1b[J" : "\f";
    screen.column = 1;
    screen.pendingWrap = false;
    screen.rowAheadBlank = true;
    screen.rowsBelowBlank = true;
}

void appendBeep(const ScreenModel& screen, std::string& out) {
    if (screen.kind == OutputKind::terminal) out += '\a';
}

std::string_view shownCharacter(OutputKind kind, std::string_view character) {
    if (kind != OutputKind::terminal || character.empty()) return character;
    const auto first = static_cast<unsigned char>(character[0]);
    const bool strayByte = character.size() == 1 && first >= 0x80;
    // U+0080 to U+009F: a terminal takes them for C1 controls (U+009B is CSI).
    const bool c1Control =
        character.size() == 2 && first == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
    return strayByte || c1Control ? "\xEF\xBF\xBD" : character;
}

void appendCharacter(ScreenModel& screen, std::string_view bytes, std::string& out) {
    // The program breaks lines at column 80 itself, so that a wider
    // terminal shows the same screens.
    if (screen.pendingWrap) appendLineBreak(screen, out);
    if (bytes == " " && canHoldBlank(screen)) {
        holdBlanks(screen, 1);
        return;
    }
    sendHeldBlanks(screen, out);
    out += shownCharacter(screen.kind, bytes);
    if (screen.column == screenWidth) {
        screen.pendingWrap = true;
    } else {
        ++screen.column;
    }
}

void appendWrapped(ScreenModel& screen, std::string_view text, std::string& out) {
    for (std::size_t offset = 0; offset < text.size();) {
        // A run of ASCII characters that fits in the row goes out in one
        // piece: written character by character, the screens took a fifth
        // of a scripted run's time.
        const std::size_t room =
            screen.pendingWrap ? screenWidth : static_cast<std::size_t>(roomLeft(screen));
        std::size_t run = 0;
        while (run < room && offset + run < text.size() &&
               static_cast<unsigned char>(text[offset + run]) < 0x80) {
            ++run;
        }
        if (run == 0) {
            const std::size_t length = characterLengthAt(text, offset);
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
    if (rowStarted && !text.empty() &&
        characterCount(text) > static_cast<std::size_t>(roomLeft(screen))) {
        appendLineBreak(screen, out);
    }
    appendWrapped(screen, text, out);
}

void appendCursorMove(const CursorPlace& from, const CursorPlace& to, std::string_view rewrite,
                      std::string& out) {
    int column = from.column;
    if (from.pendingWrap) {
        // Terminals differ on relative moves out of the pending-wrap state;
        // a carriage return settles it the same way everywhere.
        out += '\r';
        column = 1;
        rewrite = {};
    }
    if (to.row < from.row) out += controlSequence(static_cast<std::size_t>(from.row - to.row), 'A');
    if (to.row > from.row) {
        const int rows = to.row - from.row;
        // With output processing off, LF moves straight down; the rows
        // below exist already, so nothing scrolls.
        out += rows <= 3 ? std::string(static_cast<std::size_t>(rows), '\n')
                         : controlSequence(static_cast<std::size_t>(rows), 'B');
    }
    if (to.row != from.row) rewrite = {};
    out += horizontalMove(column, to.column, rewrite);
}

}  // namespace mvgen
