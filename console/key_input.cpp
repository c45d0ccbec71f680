// Key input in its three modes: keys edited on the screen, keys from a
// terminal while the output goes elsewhere, and redirected lines.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "console/redirected.hpp"
#include "console/screen_record.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/terminfo.hpp"
#include "console/terminal/window.hpp"

namespace mvgen {

using console_internal::console;
using console_internal::endForTime;
using console_internal::flushOutput;
using console_internal::inputInLocale;
using console_internal::InputMode;
using console_internal::inputRanOut;
using console_internal::keepOutputBounded;
using console_internal::KeyRead;
using console_internal::limitNextWait;
using console_internal::noteInputCame;
using console_internal::noteShown;
using console_internal::readTerminalKey;
using console_internal::showLineBreak;

namespace {

// Keys typed ahead of the program: more than a whole form's answers pasted
// at once, yet a caller who sends without end and never reads holds no more
// than this, nor more output than the updates of these keys. Beyond it keys
// are dropped, with one bell; a break key never.
constexpr std::size_t typedAheadKeys = 4096;

// Queues a key typed ahead. With the queue full, a break key is carried out
// before the keys ahead of it (it drops them anyway), and any other key is
// dropped.
void queueTypedKey(const KeyPress& key) {
    if (console().keys.size() < typedAheadKeys) {
        console().keys.push_back(key);
    } else if (isBreakKey(key)) {
        console().breakTyped = true;
    } else {
        console().keysDropped = true;
    }
}

// Takes a change of the window's size: the screen is as wide as the window
// up to 80 columns from now on.
bool tookWindowChange() {
    if (!windowChangePending()) return false;
    takeWindowChange();
    resizeScreen(console().screen, terminalColumns());
    return true;
}

// Reads more redirected bytes; false once a break arrived.
bool readMoreRedirected() {
    flushOutput();
    console().input.clear();
    limitNextWait();
    switch (waitForInput(-1, console().input)) {
    case InputWait::breakKey: return false;
    case InputWait::deadline: endForTime();
    case InputWait::data:
        noteInputCame();
        addRedirectedBytes(console().redirected, inputInLocale());
        break;
    case InputWait::timeout:
    case InputWait::continued: break;
    case InputWait::woken: (void)tookWindowChange(); break;
    case InputWait::endOfInput: console().inputEnded = true; break;
    }
    return true;
}

// Takes the cursor behind the line's last character, where whatever comes
// after the answer is written.
void leaveLine(LineView& view, const LineEditor& editor) {
    appendMoveToLineEnd(view, editor, console().output);
    console().screen = screenAfterLine(view, console().screen);
}

// After the program was stopped and continued (a shell's `fg`), the shell
// has written on the screen. The prompt and the answer so far are drawn
// again on a row of their own, laid out for the screen's width, with the
// cursor at the edit position.
void drawLineAgain(LineView& view, const LineEditor& editor) {
    const TerminalCapabilities& terminal = console().terminal;
    // A terminal that cannot erase (TERM=dumb) gets a row of its own.
    console().output += terminal.eraseToScreenEnd.empty() ? "\r\n" : terminal.carriageReturn;
    console().output += terminal.eraseToScreenEnd;
    ScreenModel fresh = console().screen;
    fresh.column = 1;
    fresh.pendingWrap = false;
    fresh.heldBlanks = 0;
    fresh.rowAheadBlank = !terminal.eraseToScreenEnd.empty();
    fresh.rowsBelowBlank = fresh.rowAheadBlank;
    console().screen = fresh;
    appendWrapped(console().screen, console().promptShown, console().output);
    sendHeldBlanks(console().screen, console().output);
    view = startLineView(console().screen);
    appendLineUpdate(view, editor, EditResult{EditOutcome::edited, 0, false}, console().output);
}

// After the window changed size, the terminal has cut the rows that the
// screen took, or wrapped them anew (xterm.js, VTE and kitty do), and which
// it did cannot be told. So the whole screen is written again from the top,
// laid out for the new width, and the answer so far behind its prompt, the
// cursor at the edit position. A terminal that cannot clear gets the prompt
// and the answer on a row of their own.
void drawScreenAgain(LineView& view, const LineEditor& editor) {
    if (console().terminal.clearScreen.empty() ||
        !appendRecordedScreen(console().shown, console().screen, console().output)) {
        drawLineAgain(view, editor);
        return;
    }
    sendHeldBlanks(console().screen, console().output);
    view = startLineView(console().screen);
    appendLineUpdate(view, editor, EditResult{EditOutcome::edited, 0, false}, console().output);
}

// A line typed at the terminal and edited on the screen, starting with the
// starting text drawn behind the prompt.
std::string editLineOnScreen(std::string_view operation, std::string_view start) {
    LineEditor editor(console().textRules);
    // The view draws from where the terminal's cursor stands.
    sendHeldBlanks(console().screen, console().output);
    LineView view = startLineView(console().screen);
    appendLineUpdate(view, editor, startLine(editor, start), console().output);
    for (;;) {
        KeyPress key;
        switch (readTerminalKey(key)) {
        case KeyRead::breakKey: leaveLine(view, editor); endOnBreak();
        case KeyRead::endOfInput: leaveLine(view, editor); inputRanOut(operation);
        case KeyRead::deadline: leaveLine(view, editor); endForTime();
        case KeyRead::continued: drawLineAgain(view, editor); continue;
        case KeyRead::windowChanged: drawScreenAgain(view, editor); continue;
        case KeyRead::key: break;
        }
        const EditResult result = applyKey(editor, key);
        appendLineUpdate(view, editor, result, console().output);
        switch (result.outcome) {
        case EditOutcome::unchanged:
        case EditOutcome::moved: break;
        case EditOutcome::refused: appendBeep(console().screen, console().output); break;
        case EditOutcome::edited:
            if (result.beep) appendBeep(console().screen, console().output);
            break;
        case EditOutcome::lineEnded:
            console().screen = screenAfterLine(view, console().screen);
            noteShown(ShownWrite::wrapped, editor.text);
            showLineBreak();
            return editor.text;
        case EditOutcome::breakRequested:
            // Ctrl+C: "*Break*" follows behind the line's last character.
            console().screen = screenAfterLine(view, console().screen);
            endOnBreak();
        }
    }
}

// A line typed at the terminal while the output goes elsewhere: edited
// without echo, starting text included, and shown once it is ended.
std::string editLineSilently(std::string_view operation, std::string_view start) {
    LineEditor editor(console().textRules);
    (void)startLine(editor, start);
    for (;;) {
        KeyPress key;
        switch (readTerminalKey(key)) {
        case KeyRead::breakKey: endOnBreak();
        case KeyRead::endOfInput: inputRanOut(operation);
        case KeyRead::deadline: endForTime();
        case KeyRead::continued:
        case KeyRead::windowChanged: continue;
        case KeyRead::key: break;
        }
        const EditOutcome outcome = applyKey(editor, key).outcome;
        if (outcome == EditOutcome::breakRequested) {
            appendWrapped(console().screen, editor.text, console().output);
            endOnBreak();
        }
        if (outcome == EditOutcome::lineEnded) {
            appendWrapped(console().screen, editor.text, console().output);
            appendLineBreak(console().screen, console().output);
            keepOutputBounded();
            return editor.text;
        }
    }
}

// A line of redirected input, echoed as it was received.
std::string readRedirectedLine(std::string_view operation) {
    std::string line;
    for (;;) {
        switch (takeRedirectedLine(console().redirected, console().inputEnded, line)) {
        case TakeStatus::taken:
            appendWrapped(console().screen, line, console().output);
            appendLineBreak(console().screen, console().output);
            keepOutputBounded();
            return line;
        case TakeStatus::endOfInput: inputRanOut(operation);
        case TakeStatus::needMore:
            if (!readMoreRedirected()) endOnBreak();
            break;
        }
    }
}

}  // namespace

namespace console_internal {

bool takeKeysTypedMeanwhile() {
    console().input.clear();
    console().decoded.clear();
    switch (waitForInput(0, console().input)) {
    case InputWait::breakKey: return true;
    case InputWait::endOfInput: console().inputEnded = true; return false;
    case InputWait::timeout:
    case InputWait::continued:
    case InputWait::woken:
    case InputWait::deadline: return false;
    case InputWait::data: break;
    }
    noteInputCame();
    for (const char c : console().input)
        feedKeyByte(console().decoder, static_cast<unsigned char>(c), console().decoded);
    // The keys before a break are queued; the break drops them anyway.
    const auto breakKey = std::ranges::find_if(console().decoded, isBreakKey);
    std::for_each(console().decoded.begin(), breakKey, queueTypedKey);
    return breakKey != console().decoded.end();
}

KeyRead readTerminalKey(KeyPress& key) {
    for (;;) {
        if (breakWaiting()) return KeyRead::breakKey;
        if (tookWindowChange()) return KeyRead::windowChanged;
        if (!console().keys.empty()) {
            key = console().keys.front();
            console().keys.pop_front();
            return isBreakKey(key) ? KeyRead::breakKey : KeyRead::key;
        }
        if (console().inputEnded) return KeyRead::endOfInput;
        if (console().keysDropped) appendBeep(console().screen, console().output);
        console().keysDropped = false;
        flushOutput();
        // Keys typed while the output went out come first.
        if (breakWaiting() || !console().keys.empty() || console().inputEnded) continue;
        std::string& bytes = console().input;
        bytes.clear();
        std::vector<KeyPress>& decoded = console().decoded;
        decoded.clear();
        limitNextWait();
        switch (waitForInput(keyWaitMs(console().decoder), bytes)) {
        case InputWait::breakKey: return KeyRead::breakKey;
        case InputWait::deadline: return KeyRead::deadline;
        case InputWait::continued: return KeyRead::continued;
        case InputWait::woken: break;
        case InputWait::timeout: flushPendingKeys(console().decoder, decoded); break;
        case InputWait::endOfInput:
            console().inputEnded = true;
            flushPendingKeys(console().decoder, decoded);
            break;
        case InputWait::data:
            noteInputCame();
            for (const char c : bytes)
                feedKeyByte(console().decoder, static_cast<unsigned char>(c), decoded);
            break;
        }
        // One by one: a range inserted into the empty queue takes a fresh
        // block of it each time.
        for (const KeyPress& decodedKey : decoded) queueTypedKey(decodedKey);
        noteDroppedCallerCharacters();
    }
}

void discardTypedAhead() {
    if (console().mode == InputMode::lines) return;
    discardTerminalInput();
    console().decoder.pending.clear();
    console().decoder.afterCarriageReturn = false;
    dropPendingCallerBytes(console().charset);
    console().keys.clear();
    console().keysDropped = false;
}

std::string readAnswerLine(std::string_view operation, std::string_view start) {
    switch (console().mode) {
    case InputMode::editedKeys: return editLineOnScreen(operation, start);
    case InputMode::silentKeys: return editLineSilently(operation, start);
    case InputMode::lines: break;
    }
    return readRedirectedLine(operation);
}

}  // namespace console_internal

void waitForKey() {
    honourPendingBreak();
    if (console().mode == InputMode::lines) {
        for (;;) {
            switch (takeRedirectedKey(console().redirected, console().inputEnded)) {
            case TakeStatus::taken: return;
            case TakeStatus::endOfInput: endProgram();
            case TakeStatus::needMore:
                if (!readMoreRedirected()) endOnBreak();
                break;
            }
        }
    }
    KeyPress key;
    for (;;) {
        switch (readTerminalKey(key)) {
        case KeyRead::key: return;
        case KeyRead::endOfInput: endProgram();
        case KeyRead::breakKey: endOnBreak();
        case KeyRead::deadline: endForTime();
        case KeyRead::continued:
        case KeyRead::windowChanged: break;
        }
    }
}

}  // namespace mvgen
