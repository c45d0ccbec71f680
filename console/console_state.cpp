// The console's one state (console_state.hpp tells why it is one) and its
// start.

#include "console/console.hpp"

#include "console/console_state.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/screen.hpp"
#include "console/editor/text.hpp"
#include "console/redirected.hpp"
#include "console/screen_record.hpp"
#include "console/terminal/terminal.hpp"

namespace mvgen {

using console_internal::console;
using console_internal::consoleState;
using console_internal::InputMode;
using console_internal::inputRoom;
using console_internal::outputRoom;
using console_internal::useCallerCharset;
using console_internal::useTerminalOnOutput;

namespace console_internal {

std::optional<Console> consoleState;

}  // namespace console_internal

void startConsole(TextRules textRules, const ConsoleSettings& settings) {
    consoleState.emplace(textRules);
    console().limits = settings.limits;
    console().holdAtEnd = settings.holdAtEnd;
    useCallerCharset(settings.callerCharset);
    console().startMs = monotonicMs();
    console().lastInputMs = console().startMs;
    const bool inTerminal = inputIsTerminal();
    const bool outTerminal = outputIsTerminal();
    console().screen.kind = outTerminal ? OutputKind::terminal : OutputKind::plain;
    console().mode = !inTerminal   ? InputMode::lines
                     : outTerminal ? InputMode::editedKeys
                                   : InputMode::silentKeys;
    // Every buffer gets its room once: memory stays the same however long
    // the program runs and however often it asks again.
    console().output.reserve(outputRoom);
    console().input.reserve(inputRoom);
    console().redirected.buffer.reserve(inputRoom);
    if (console().mode == InputMode::editedKeys) startScreenRecord(console().shown);
    if (outTerminal) useTerminalOnOutput(settings.withoutTerm);
    takeOverTerminal();
    if (inputMarksBreaks()) console().decoder.marking = ByteMarking::breakAndFF;
}

TextRules answerTextRules() { return console().textRules; }

void setCurrentStep(std::string_view step) { console().step = step; }

}  // namespace mvgen
