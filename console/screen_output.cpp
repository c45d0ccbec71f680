// The output: the buffer the screen is written into, written out before
// each wait, and the writes that make up the screen.

#include <string_view>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/editor/screen.hpp"
#include "console/screen_record.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {

using console_internal::console;
using console_internal::InputMode;
using console_internal::keepOutputBounded;
using console_internal::noteShown;
using console_internal::outputForCaller;
using console_internal::showLineBreak;
using console_internal::takeKeysTypedMeanwhile;

namespace {

// Keys are watched while output is written when they come from a terminal.
InputWatch outputWatch() {
    return console().mode != InputMode::lines && !console().inputEnded ? InputWatch::keys
                                                                       : InputWatch::none;
}

// Writes the pending output. A break (a key typed meanwhile or a signal)
// stops it at once: the rest, and what the line still holds, is dropped,
// and the break is carried out at the next step, before anything else is
// written.
void writeOutputSoFar() {
    std::string_view rest = outputForCaller();
    while (!rest.empty()) {
        const OutputEnd end = writeOutput(rest, outputWatch());
        if (end == OutputEnd::inputWaiting && !takeKeysTypedMeanwhile()) continue;
        if (end == OutputEnd::inputWaiting || end == OutputEnd::breakSignal) {
            console().breakTyped = true;
            discardTerminalOutput();
        }
        break;
    }
    console().output.clear();
}

void showClear() {
    appendClearScreen(console().screen, console().output);
    if (console().mode == InputMode::editedKeys) recordClear(console().shown);
}

void showByWritingRule(std::string_view text) {
    appendByWritingRule(console().screen, text, console().output);
    noteShown(ShownWrite::byWritingRule, text);
}

}  // namespace

namespace console_internal {

void flushOutput() {
    sendHeldBlanks(console().screen, console().output);
    writeOutputSoFar();
}

void keepOutputBounded() {
    if (console().output.size() >= outputFlushSize) writeOutputSoFar();
}

void noteShown(ShownWrite kind, std::string_view text) {
    if (console().mode == InputMode::editedKeys) recordWrite(console().shown, kind, text);
}

void showWrapped(std::string_view text) {
    appendWrapped(console().screen, text, console().output);
    noteShown(ShownWrite::wrapped, text);
}

void showLineBreak() {
    appendLineBreak(console().screen, console().output);
    noteShown(ShownWrite::lineBreak);
}

}  // namespace console_internal

void clearScreen() {
    honourPendingBreak();
    showClear();
    keepOutputBounded();
}

void printLine(std::string_view text) {
    honourPendingBreak();
    showByWritingRule(text);
    showLineBreak();
    keepOutputBounded();
}

void printText(std::string_view text) {
    honourPendingBreak();
    showByWritingRule(text);
    keepOutputBounded();
}

}  // namespace mvgen
