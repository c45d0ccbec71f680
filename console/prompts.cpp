// The three prompts and their "Redo from start".

#include <string>
#include <string_view>
#include <utility>

#include "console/answers.hpp"
#include "console/console.hpp"
#include "console/console_state.hpp"

namespace mvgen {

using console_internal::console;
using console_internal::keepOutputBounded;
using console_internal::readAnswerLine;
using console_internal::showLineBreak;
using console_internal::showWrapped;

namespace {

void showPrompt(std::string_view prompt, std::string_view ending) {
    // A break still pending is carried out before any of the prompt is written.
    honourPendingBreak();
    // A prompt starts where the cursor is: no line break goes before it.
    showWrapped(prompt);
    showWrapped(ending);
    // drawLineAgain writes promptShown again after a stop and continue, so it has to include the
    // ending.
    console().promptShown = prompt;
    console().promptShown += ending;
}

void showRedoFromStart(LineVerdict verdict) {
    // The answer's own line break is already out, so this one leaves an empty row above the
    // message.
    showLineBreak();
    if (verdict == LineVerdict::overflow) {
        showWrapped("Overflow");
        showLineBreak();
    }
    showWrapped("Redo from start");
    showLineBreak();
    keepOutputBounded();
}

}  // namespace

std::string promptAnswer(std::string_view prompt, std::string_view start) {
    for (;;) {
        showPrompt(prompt, "? ");
        AnswerItem answer = parseAnswerItem(readAnswerLine("promptAnswer", start));
        // A member is not moved implicitly on return; std::move saves copying the string.
        if (answer.verdict == LineVerdict::accepted) return std::move(answer.item);
        showRedoFromStart(answer.verdict);
    }
}

float promptNumber(std::string_view prompt, std::string_view start) {
    for (;;) {
        showPrompt(prompt, "? ");
        const NumberAnswer answer = parseNumber(readAnswerLine("promptNumber", start));
        if (answer.verdict == LineVerdict::accepted) return answer.value;
        // The next round offers the same start text again, not the refused answer.
        showRedoFromStart(answer.verdict);
    }
}

// The line comes back unparsed, so there is no verdict and no second round.
std::string promptLine(std::string_view prompt, std::string_view start) {
    showPrompt(prompt, "");
    return readAnswerLine("promptLine", start);
}

}  // namespace mvgen
