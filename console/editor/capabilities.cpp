/*
 * Fills and queries the tables of sequences from which output to a terminal is built. Each table
 * starts from the struct's defaults or from another table and then overwrites fields, so a field
 * left unset keeps the value it started with. An empty sequence means the terminal lacks it, which
 * is what expandCounted and the canMove questions test.
 */
#include "console/editor/capabilities.hpp"

namespace mvgen {

namespace {

CountedSequence csi(char final) { return CountedSequence{"\x1b[", std::string(1, final), 0}; }

}  // namespace

std::string expandCounted(const CountedSequence& sequence, int count) {
    if (!sequence.present()) return {};
    // A control sequence of ECMA-48 whose parameter counts from 1 takes 1
    // when the parameter is left out.
    const bool ecma48 = sequence.before == "\x1b[" && sequence.after.size() == 1;
    // The offset must be 0 here: toColumn of xterm has offset 1, so count 1 has to give ESC [ 2 G,
    // while leaving the number out would mean column 1.
    if (ecma48 && sequence.offset == 0 && count == 1) return sequence.before + sequence.after;
    return sequence.before + std::to_string(count + sequence.offset) + sequence.after;
}

TerminalCapabilities xtermCapabilities() {
    // What is not overwritten below stays from the baseline, such as the cursor-up and erase
    // sequences.
    TerminalCapabilities xterm = baselineCapabilities();
    xterm.clearScreen = "\x1b[H\x1b[2J";
    xterm.home = "\x1b[H";
    xterm.left = "\b";
    xterm.toColumn = CountedSequence{"\x1b[", "G", 1};
    xterm.down = "\n";
    xterm.insertCells = csi('@');
    xterm.deleteCell = "\x1b[P";
    xterm.deleteCells = csi('P');
    xterm.lastColumn = LastColumn::waits;
    xterm.entryColumns = 80;
    xterm.keyUp = "\x1bOA";
    xterm.keyDown = "\x1bOB";
    xterm.keyLeft = "\x1bOD";
    xterm.keyRight = "\x1bOC";
    xterm.keyHome = "\x1bOH";
    xterm.keyEnd = "\x1bOF";
    xterm.keyInsert = "\x1b[2~";
    xterm.keyDelete = "\x1b[3~";
    xterm.keyBackspace = "\x7f";
    return xterm;
}

TerminalCapabilities baselineCapabilities() {
    TerminalCapabilities plain;
    plain.clearScreen = "\x1b[H\x1b[J";
    plain.home = "\x1b[H";
    plain.left = "\x1b[D";
    plain.leftBy = csi('D');
    plain.right = "\x1b[C";
    plain.rightBy = csi('C');
    plain.up = "\x1b[A";
    plain.upBy = csi('A');
    plain.down = "\x1b[B";
    plain.downBy = csi('B');
    plain.eraseToRowEnd = "\x1b[K";
    plain.eraseToScreenEnd = "\x1b[J";
    plain.lastColumn = LastColumn::unknown;
    return plain;
}

const TerminalCapabilities& noCapabilities() {
    static const TerminalCapabilities none = [] {
        TerminalCapabilities empty;
        // These three have non-empty defaults in the struct, so a fresh one is not yet without
        // sequences.
        empty.carriageReturn.clear();
        empty.down.clear();
        empty.beep.clear();
        return empty;
    }();
    return none;
}

TerminalCapabilities textOnlyCapabilities() {
    TerminalCapabilities text;
    text.left = "\b";
    text.lastColumn = LastColumn::wraps;
    return text;
}

// All four arrows must match, so an entry lacking one is left alone, and a Home or End already
// named is kept.
void addFamilyKeys(TerminalCapabilities& capabilities) {
    const auto escapeThen = [](char letter) { return std::string{'\x1b', letter}; };
    const bool vt52Arrows =
        capabilities.keyUp == escapeThen('A') && capabilities.keyDown == escapeThen('B') &&
        capabilities.keyRight == escapeThen('C') && capabilities.keyLeft == escapeThen('D');
    if (!vt52Arrows) return;
    if (capabilities.keyHome.empty()) capabilities.keyHome = escapeThen('H');
    if (capabilities.keyEnd.empty()) capabilities.keyEnd = escapeThen('F');
}

bool canMoveLeft(const TerminalCapabilities& capabilities) {
    return !capabilities.left.empty() || capabilities.leftBy.present() ||
           capabilities.toColumn.present();
}

bool canMoveRight(const TerminalCapabilities& capabilities) {
    return !capabilities.right.empty() || capabilities.rightBy.present() ||
           capabilities.toColumn.present();
}

// An absolute column does not count here, since it moves only within the row.
bool canMoveUp(const TerminalCapabilities& capabilities) {
    return !capabilities.up.empty() || capabilities.upBy.present();
}

}  // namespace mvgen
