#include "console/console.hpp"

#include <cstdlib>
#include <deque>
#include <vector>

#include "console/answers.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/line_view.hpp"
#include "console/editor/screen.hpp"
#include "console/editor/text.hpp"
#include "console/failure.hpp"
#include "console/redirected.hpp"
#include "console/screen_record.hpp"
#include "console/terminal/held_file.hpp"
#include "console/terminal/terminal.hpp"
#include "console/terminal/terminfo.hpp"
#include "console/terminal/window.hpp"

namespace mvgen {

namespace {

// The short pause of the exit acknowledgement.
constexpr int acknowledgementPauseMs = 150;
// Output goes out in one write before each wait for input and at the end.
// A long stretch without a wait (many redirected lines read at once) writes
// it out whenever this much is pending, so the buffer never grows past the
// room it is given at the start, however many answers are refused.
constexpr std::size_t outputFlushSize = 8192;
// One flush size, and more than any one primitive adds before its check.
constexpr std::size_t outputRoom = 2 * outputFlushSize;
// A read brings at most 4 KiB (waitForInput); the redirected buffer may
// still hold the start of a character besides.
constexpr std::size_t inputRoom = 8192;
// Keys typed ahead of the program: more than a whole form's answers pasted
// at once, yet a caller who sends without end and never reads holds no more
// than this, nor more output than the updates of these keys. Beyond it keys
// are dropped, with one bell; a break key never.
constexpr std::size_t typedAheadKeys = 4096;

enum class InputMode {
    editedKeys,  // a terminal on both ends: keys edited on the screen
    silentKeys,  // keys from a terminal, output elsewhere: echo at Enter
    lines,       // redirected input: lines of a stream
};

struct Console {
    ScreenModel screen;
    std::string output;             // written out before a wait, at the end, and when full
    std::string input;              // the bytes of the latest read
    std::vector<KeyPress> decoded;  // the keys those bytes completed
    InputMode mode = InputMode::lines;
    KeyDecoder decoder;
    std::deque<KeyPress> keys;
    RedirectedInput redirected;
    bool inputEnded = false;
    // A break key read while output was written, carried out at the next step.
    bool breakTyped = false;
    // Keys typed ahead beyond the room were dropped: a bell is due.
    bool keysDropped = false;
    std::string promptShown;  // the prompt of the answer being typed, for a redraw
    ScreenRecord shown;       // the screen since its last clear, for a redraw
    // The terminal on standard output, looked up once.
    TerminalCapabilities terminal;
    // How answers' bytes form characters, from the locale, in every mode.
    TextRules textRules = TextRules::utf8Columns;
    std::string step = "start";
    CallLimits limits;
    bool holdAtEnd = false;
    std::int64_t startMs = 0;      // when the console was started, for the call's length
    std::int64_t lastInputMs = 0;  // when input last came, for the idle limit
};

Console console;

bool breakWaiting() { return breakPending() || console.breakTyped; }

bool idleLimited() { return console.limits.idleMs > 0; }
bool lengthLimited() { return console.limits.lengthMs >= 0; }

// The moment the next wait for input ends at the latest: the earlier of the
// two limits; 0 for none.
std::int64_t nextInputDeadline() {
    std::int64_t deadline = 0;
    if (idleLimited()) deadline = console.lastInputMs + console.limits.idleMs;
    if (lengthLimited()) {
        const std::int64_t end = console.startMs + console.limits.lengthMs;
        if (deadline == 0 || end < deadline) deadline = end;
    }
    return deadline;
}

// Before a wait that may block: the limits apply to it.
void limitNextWait() {
    if (idleLimited() || lengthLimited()) setInputDeadline(nextInputDeadline());
}

void noteInputCame() {
    if (idleLimited()) console.lastInputMs = monotonicMs();
}

// Queues a key typed ahead. With the queue full, a break key is carried out
// before the keys ahead of it (it drops them anyway), and any other key is
// dropped.
void queueTypedKey(const KeyPress& key) {
    if (console.keys.size() < typedAheadKeys) {
        console.keys.push_back(key);
    } else if (isBreakKey(key)) {
        console.breakTyped = true;
    } else {
        console.keysDropped = true;
    }
}

// Reads the keys typed while output is written, without waiting; true when
// a break key is among them.
bool takeKeysTypedMeanwhile() {
    console.input.clear();
    console.decoded.clear();
    switch (waitForInput(0, console.input)) {
    case InputWait::breakKey: return true;
    case InputWait::endOfInput: console.inputEnded = true; return false;
    case InputWait::timeout:
    case InputWait::continued:
    case InputWait::woken:
    case InputWait::deadline: return false;
    case InputWait::data: break;
    }
    noteInputCame();
    for (const char c : console.input)
        feedKeyByte(console.decoder, static_cast<unsigned char>(c), console.decoded);
    for (const KeyPress& key : console.decoded) {
        if (isBreakKey(key)) return true;
        queueTypedKey(key);
    }
    return false;
}

// Keys are watched while output is written when they come from a terminal.
InputWatch outputWatch() {
    return console.mode != InputMode::lines && !console.inputEnded ? InputWatch::keys
                                                                   : InputWatch::none;
}

// Writes the pending output. A break (a key typed meanwhile or a signal)
// stops it at once: the rest, and what the line still holds, is dropped,
// and the break is carried out at the next step, before anything else is
// written.
void writeOutputSoFar() {
    std::string_view rest = console.output;
    while (!rest.empty()) {
        const OutputEnd end = writeOutput(rest, outputWatch());
        if (end == OutputEnd::inputWaiting && !takeKeysTypedMeanwhile()) continue;
        if (end == OutputEnd::inputWaiting || end == OutputEnd::breakSignal) {
            console.breakTyped = true;
            discardTerminalOutput();
        }
        break;
    }
    console.output.clear();
}

// Before a wait and at the end: the terminal's cursor goes where the
// screen model's is, over blanks it held back.
void flushOutput() {
    sendHeldBlanks(console.screen, console.output);
    writeOutputSoFar();
}

void keepOutputBounded() {
    if (console.output.size() >= outputFlushSize) writeOutputSoFar();
}

// The writes that make up the screen: each goes into the output and, where
// keys are edited on the screen, into the record from which the screen is
// written again after the window changed size.
void noteShown(ShownWrite kind, std::string_view text = {}) {
    if (console.mode == InputMode::editedKeys) recordWrite(console.shown, kind, text);
}

void showClear() {
    appendClearScreen(console.screen, console.output);
    if (console.mode == InputMode::editedKeys) recordClear(console.shown);
}

void showByWritingRule(std::string_view text) {
    appendByWritingRule(console.screen, text, console.output);
    noteShown(ShownWrite::byWritingRule, text);
}

void showWrapped(std::string_view text) {
    appendWrapped(console.screen, text, console.output);
    noteShown(ShownWrite::wrapped, text);
}

void showLineBreak() {
    appendLineBreak(console.screen, console.output);
    noteShown(ShownWrite::lineBreak);
}

[[noreturn]] void leave(int status) {
    // An unfinished form is removed: the one it was to replace stays.
    discardHeldFile();
    flushOutput();
    // The last key was a CR whose LF or NUL may still be on its way.
    if (console.mode != InputMode::lines && console.decoder.afterCarriageReturn)
        takeRestOfEnter(enterRestWaitMs);
    restoreTerminal();
    std::exit(reportLostOutput() ? EXIT_FAILURE : status);
}

void discardTypedAhead() {
    if (console.mode == InputMode::lines) return;
    discardTerminalInput();
    console.decoder.pending.clear();
    console.decoder.afterCarriageReturn = false;
    console.keys.clear();
    console.keysDropped = false;
}

// A limit of the call ran out: the notice on a row of its own, then the
// end, as after a hang-up (an unfinished form removed), with no key to wait
// for.
[[noreturn]] void endForTime() {
    const bool timeUp =
        lengthLimited() && monotonicMs() >= console.startMs + console.limits.lengthMs;
    discardTypedAhead();
    appendLineBreak(console.screen, console.output);
    appendWrapped(console.screen,
                  timeUp ? "Your time online is nearly up: this call ends now."
                         : "No key has come for too long: this call ends now.",
                  console.output);
    appendLineBreak(console.screen, console.output);
    leave(timeUp ? timeUpStatus : idleStatus);
}

[[noreturn]] void abortOnBreak() {
    discardTypedAhead();
    // What the line still holds to send goes too, as with the terminal's own
    // interrupt: on a slow line "*Break*" then follows within the time of
    // its own bytes, not behind the rest of the screen.
    discardTerminalOutput();
    appendWrapped(console.screen, "*Break*", console.output);
    abortProgram(AbortCause::breakKey);
}

enum class KeyRead { key, endOfInput, breakKey, continued, windowChanged, deadline };

// Takes a change of the window's size: the screen is as wide as the window
// up to 80 columns from now on.
bool tookWindowChange() {
    if (!windowChangePending()) return false;
    takeWindowChange();
    resizeScreen(console.screen, terminalColumns());
    return true;
}

// The next key press from the terminal, decoding its byte sequence. The
// break key and a serial BREAK break at every wait. `continued`: the program
// was stopped and continued, and the screen may need drawing again;
// `windowChanged`: the window changed size, and so did the screen;
// `deadline`: a limit of the call ran out.
KeyRead readTerminalKey(KeyPress& key) {
    for (;;) {
        if (breakWaiting()) return KeyRead::breakKey;
        if (tookWindowChange()) return KeyRead::windowChanged;
        if (!console.keys.empty()) {
            key = console.keys.front();
            console.keys.pop_front();
            return isBreakKey(key) ? KeyRead::breakKey : KeyRead::key;
        }
        if (console.inputEnded) return KeyRead::endOfInput;
        if (console.keysDropped) appendBeep(console.screen, console.output);
        console.keysDropped = false;
        flushOutput();
        // Keys typed while the output went out come first.
        if (breakWaiting() || !console.keys.empty() || console.inputEnded) continue;
        std::string& bytes = console.input;
        bytes.clear();
        std::vector<KeyPress>& decoded = console.decoded;
        decoded.clear();
        limitNextWait();
        switch (waitForInput(keyWaitMs(console.decoder), bytes)) {
        case InputWait::breakKey: return KeyRead::breakKey;
        case InputWait::deadline: return KeyRead::deadline;
        case InputWait::continued: return KeyRead::continued;
        case InputWait::woken: break;
        case InputWait::timeout: flushPendingKeys(console.decoder, decoded); break;
        case InputWait::endOfInput:
            console.inputEnded = true;
            flushPendingKeys(console.decoder, decoded);
            break;
        case InputWait::data:
            noteInputCame();
            for (const char c : bytes)
                feedKeyByte(console.decoder, static_cast<unsigned char>(c), decoded);
            break;
        }
        // One by one: a range inserted into the empty queue takes a fresh
        // block of it each time.
        for (const KeyPress& decodedKey : decoded) queueTypedKey(decodedKey);
    }
}

// Reads more redirected bytes; false once a break arrived.
bool readMoreRedirected() {
    flushOutput();
    console.input.clear();
    limitNextWait();
    switch (waitForInput(-1, console.input)) {
    case InputWait::breakKey: return false;
    case InputWait::deadline: endForTime();
    case InputWait::data:
        noteInputCame();
        addRedirectedBytes(console.redirected, console.input);
        break;
    case InputWait::timeout:
    case InputWait::continued: break;
    case InputWait::woken: (void)tookWindowChange(); break;
    case InputWait::endOfInput: console.inputEnded = true; break;
    }
    return true;
}

[[noreturn]] void inputRanOut(std::string_view operation) {
    std::string location(operation);
    location += ", ";
    location += console.step;
    reportFailure(FailureCode::inputPastEndOfFile, location);
}

// Takes the cursor behind the line's last character, where whatever comes
// after the answer is written.
void leaveLine(LineView& view, const LineEditor& editor) {
    appendMoveToLineEnd(view, editor, console.output);
    console.screen = screenAfterLine(view, console.screen);
}

// After the program was stopped and continued (a shell's `fg`), the shell
// has written on the screen. The prompt and the answer so far are drawn
// again on a row of their own, laid out for the screen's width, with the
// cursor at the edit position.
void drawLineAgain(LineView& view, const LineEditor& editor) {
    const TerminalCapabilities& terminal = console.terminal;
    // A terminal that cannot erase (TERM=dumb) gets a row of its own.
    console.output += terminal.eraseToScreenEnd.empty() ? "\r\n" : terminal.carriageReturn;
    console.output += terminal.eraseToScreenEnd;
    ScreenModel fresh = console.screen;
    fresh.column = 1;
    fresh.pendingWrap = false;
    fresh.heldBlanks = 0;
    fresh.rowAheadBlank = !terminal.eraseToScreenEnd.empty();
    fresh.rowsBelowBlank = fresh.rowAheadBlank;
    console.screen = fresh;
    appendWrapped(console.screen, console.promptShown, console.output);
    sendHeldBlanks(console.screen, console.output);
    view = startLineView(console.screen);
    appendLineUpdate(view, editor, EditResult{EditOutcome::edited, 0, false}, console.output);
}

// After the window changed size, the terminal has cut the rows that the
// screen took, or wrapped them anew (xterm.js, VTE and kitty do), and which
// it did cannot be told. So the whole screen is written again from the top,
// laid out for the new width, and the answer so far behind its prompt, the
// cursor at the edit position. A terminal that cannot clear gets the prompt
// and the answer on a row of their own.
void drawScreenAgain(LineView& view, const LineEditor& editor) {
    if (console.terminal.clearScreen.empty() ||
        !appendRecordedScreen(console.shown, console.screen, console.output)) {
        drawLineAgain(view, editor);
        return;
    }
    sendHeldBlanks(console.screen, console.output);
    view = startLineView(console.screen);
    appendLineUpdate(view, editor, EditResult{EditOutcome::edited, 0, false}, console.output);
}

// A line typed at the terminal and edited on the screen, starting with the
// starting text drawn behind the prompt.
std::string editLineOnScreen(std::string_view operation, std::string_view start) {
    LineEditor editor;
    editor.rules = console.textRules;
    // The view draws from where the terminal's cursor stands.
    sendHeldBlanks(console.screen, console.output);
    LineView view = startLineView(console.screen);
    appendLineUpdate(view, editor, startLine(editor, start), console.output);
    for (;;) {
        KeyPress key;
        switch (readTerminalKey(key)) {
        case KeyRead::breakKey: leaveLine(view, editor); abortOnBreak();
        case KeyRead::endOfInput: leaveLine(view, editor); inputRanOut(operation);
        case KeyRead::deadline: leaveLine(view, editor); endForTime();
        case KeyRead::continued: drawLineAgain(view, editor); continue;
        case KeyRead::windowChanged: drawScreenAgain(view, editor); continue;
        case KeyRead::key: break;
        }
        const EditResult result = applyKey(editor, key);
        appendLineUpdate(view, editor, result, console.output);
        switch (result.outcome) {
        case EditOutcome::unchanged:
        case EditOutcome::moved: break;
        case EditOutcome::refused: appendBeep(console.screen, console.output); break;
        case EditOutcome::edited:
            if (result.beep) appendBeep(console.screen, console.output);
            break;
        case EditOutcome::lineEnded:
            console.screen = screenAfterLine(view, console.screen);
            noteShown(ShownWrite::wrapped, editor.text);
            showLineBreak();
            return editor.text;
        case EditOutcome::breakRequested:
            // Ctrl+C: "*Break*" follows behind the line's last character.
            console.screen = screenAfterLine(view, console.screen);
            abortOnBreak();
        }
    }
}

// A line typed at the terminal while the output goes elsewhere: edited
// without echo, starting text included, and shown once it is ended.
std::string editLineSilently(std::string_view operation, std::string_view start) {
    LineEditor editor;
    editor.rules = console.textRules;
    (void)startLine(editor, start);
    for (;;) {
        KeyPress key;
        switch (readTerminalKey(key)) {
        case KeyRead::breakKey: abortOnBreak();
        case KeyRead::endOfInput: inputRanOut(operation);
        case KeyRead::deadline: endForTime();
        case KeyRead::continued:
        case KeyRead::windowChanged: continue;
        case KeyRead::key: break;
        }
        const EditOutcome outcome = applyKey(editor, key).outcome;
        if (outcome == EditOutcome::breakRequested) {
            appendWrapped(console.screen, editor.text, console.output);
            abortOnBreak();
        }
        if (outcome == EditOutcome::lineEnded) {
            appendWrapped(console.screen, editor.text, console.output);
            appendLineBreak(console.screen, console.output);
            keepOutputBounded();
            return editor.text;
        }
    }
}

// A line of redirected input, echoed as it was received.
std::string readRedirectedLine(std::string_view operation) {
    std::string line;
    for (;;) {
        switch (takeRedirectedLine(console.redirected, console.inputEnded, line)) {
        case TakeStatus::taken:
            appendWrapped(console.screen, line, console.output);
            appendLineBreak(console.screen, console.output);
            keepOutputBounded();
            return line;
        case TakeStatus::endOfInput: inputRanOut(operation);
        case TakeStatus::needMore:
            if (!readMoreRedirected()) abortOnBreak();
            break;
        }
    }
}

// Always follows showPrompt, which honoured a pending break already. A
// redirected line is always the whole answer: it has no starting text.
std::string readAnswerLine(std::string_view operation, std::string_view start) {
    switch (console.mode) {
    case InputMode::editedKeys: return editLineOnScreen(operation, start);
    case InputMode::silentKeys: return editLineSilently(operation, start);
    case InputMode::lines: break;
    }
    return readRedirectedLine(operation);
}

void showPrompt(std::string_view prompt, std::string_view ending) {
    honourPendingBreak();
    // A prompt starts where the cursor is: no line break goes before it.
    showWrapped(prompt);
    showWrapped(ending);
    console.promptShown = prompt;
    console.promptShown += ending;
}

void showRedoFromStart(LineVerdict verdict) {
    showLineBreak();
    if (verdict == LineVerdict::overflow) {
        showWrapped("Overflow");
        showLineBreak();
    }
    showWrapped("Redo from start");
    showLineBreak();
    keepOutputBounded();
}

// Waits for the key of the exit acknowledgement: any key, a break, the end
// of input, or a limit of the call ends it.
void waitForAcknowledgement() {
    KeyPress key;
    KeyRead read = readTerminalKey(key);
    while (read == KeyRead::continued || read == KeyRead::windowChanged)
        read = readTerminalKey(key);
    // A caller who walked away after a break or a failure report is told so
    // and ends as at any other wait, so that a door does not wait for the
    // caller's key once more.
    if (read == KeyRead::deadline) endForTime();
}

// The one key of a door's caller after the last screen. Keys typed during
// that screen do not count, and a break key is a key like any other here:
// the interview is over.
void holdForLastKey() {
    appendLineBreak(console.screen, console.output);
    appendWrapped(console.screen, "Press any key to hang up.", console.output);
    clearBreak();
    console.breakTyped = false;
    discardTypedAhead();
    KeyPress key;
    KeyRead read = readTerminalKey(key);
    while (read == KeyRead::continued || read == KeyRead::windowChanged)
        read = readTerminalKey(key);
    if (read == KeyRead::deadline) endForTime();
    appendLineBreak(console.screen, console.output);
}

}  // namespace

namespace {

// The ANSI-BBS description, the system's or the one that comes with mvgen;
// the ANSI one where neither is found.
TerminalCapabilities ansiBbsTerminal(const std::string& ownEntries) {
    for (const char* name : {"ansi-bbs", "ansi"}) {
        LookedUpTerminal looked = lookUpTerminal(name, ownEntries);
        if (looked.entry == TerminalEntry::found) return looked.capabilities;
    }
    return baselineCapabilities();
}

// TERM names the terminal; where it names none, a door's drop file may.
TerminalCapabilities terminalOfCaller(TerminalWithoutTerm withoutTerm) {
    const char* term = std::getenv("TERM");
    const std::string ownEntries = ownTerminfoDirectory();
    if (term != nullptr && *term != '\0') return lookUpTerminal(term, ownEntries).capabilities;
    switch (withoutTerm) {
    case TerminalWithoutTerm::ecma48: break;
    case TerminalWithoutTerm::textOnly: return textOnlyCapabilities();
    case TerminalWithoutTerm::ansiBbs: return ansiBbsTerminal(ownEntries);
    }
    return baselineCapabilities();
}

// A terminal on standard output: its capabilities from terminfo (or, where
// TERM names none, from a door's drop file), its cells by the text rules,
// its width from the window. Output that is no terminal needs none of these
// and is written as it always was.
void useTerminalOnOutput(TerminalWithoutTerm withoutTerm) {
    console.terminal = terminalOfCaller(withoutTerm);
    console.screen = terminalScreen(console.terminal, terminalColumns(), console.textRules);
    console.decoder.terminal = &console.terminal;
    watchWindowSize();
}

}  // namespace

void startConsole(TextRules textRules, const ConsoleSettings& settings) {
    console.textRules = textRules;
    console.decoder.rules = textRules;
    console.redirected.rules = textRules;
    console.limits = settings.limits;
    console.holdAtEnd = settings.holdAtEnd;
    console.startMs = monotonicMs();
    console.lastInputMs = console.startMs;
    const bool inTerminal = inputIsTerminal();
    const bool outTerminal = outputIsTerminal();
    console.screen.kind = outTerminal ? OutputKind::terminal : OutputKind::plain;
    console.mode = !inTerminal   ? InputMode::lines
                   : outTerminal ? InputMode::editedKeys
                                 : InputMode::silentKeys;
    // Every buffer gets its room once: memory stays the same however long
    // the program runs and however often it asks again.
    console.output.reserve(outputRoom);
    console.input.reserve(inputRoom);
    console.redirected.buffer.reserve(inputRoom);
    if (console.mode == InputMode::editedKeys) startScreenRecord(console.shown);
    if (outTerminal) useTerminalOnOutput(settings.withoutTerm);
    takeOverTerminal();
    if (inputMarksBreaks()) console.decoder.marking = ByteMarking::breakAndFF;
}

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

std::string promptAnswer(std::string_view prompt, std::string_view start) {
    for (;;) {
        showPrompt(prompt, "? ");
        AnswerItem answer = parseAnswerItem(readAnswerLine("promptAnswer", start));
        if (answer.verdict == LineVerdict::accepted) return std::move(answer.item);
        showRedoFromStart(answer.verdict);
    }
}

float promptNumber(std::string_view prompt, std::string_view start) {
    for (;;) {
        showPrompt(prompt, "? ");
        const NumberAnswer answer = parseNumber(readAnswerLine("promptNumber", start));
        if (answer.verdict == LineVerdict::accepted) return answer.value;
        showRedoFromStart(answer.verdict);
    }
}

std::string promptLine(std::string_view prompt, std::string_view start) {
    showPrompt(prompt, "");
    return readAnswerLine("promptLine", start);
}

void waitForKey() {
    honourPendingBreak();
    if (console.mode == InputMode::lines) {
        for (;;) {
            switch (takeRedirectedKey(console.redirected, console.inputEnded)) {
            case TakeStatus::taken: return;
            case TakeStatus::endOfInput: endProgram();
            case TakeStatus::needMore:
                if (!readMoreRedirected()) abortOnBreak();
                break;
            }
        }
    }
    KeyPress key;
    for (;;) {
        switch (readTerminalKey(key)) {
        case KeyRead::key: return;
        case KeyRead::endOfInput: endProgram();
        case KeyRead::breakKey: abortOnBreak();
        case KeyRead::deadline: endForTime();
        case KeyRead::continued:
        case KeyRead::windowChanged: break;
        }
    }
}

void endProgram() {
    if (console.holdAtEnd && console.mode == InputMode::editedKeys && !console.inputEnded)
        holdForLastKey();
    leave(EXIT_SUCCESS);
}

void abortProgram(AbortCause cause) {
    discardHeldFile();
    // The break being carried out is taken; only a further one cuts what
    // follows short and ends the acknowledgement early.
    clearBreak();
    console.breakTyped = false;
    if (console.mode == InputMode::editedKeys) {
        appendLineBreak(console.screen, console.output);
        appendWrapped(console.screen, "Hit any key to return to system", console.output);
        flushOutput();
        pauseUnlessBreak(acknowledgementPauseMs);
        discardTypedAhead();
        waitForAcknowledgement();
        appendLineBreak(console.screen, console.output);
    }
    leave(cause == AbortCause::failure ? EXIT_FAILURE : EXIT_SUCCESS);
}

TextRules answerTextRules() { return console.textRules; }

void setCurrentStep(std::string_view step) { console.step = step; }

bool breakArrived() { return breakWaiting(); }

void endOnBreak() { abortOnBreak(); }

void honourPendingBreak() {
    if (breakWaiting()) abortOnBreak();
}

void reportFailure(FailureCode code, std::string_view location) {
    // The report stands on a row of its own: a line break first, so that
    // a cursor already in column 1 leaves an empty row above it. It fits
    // on that row: a location too long for it is cut.
    appendLineBreak(console.screen, console.output);
    appendWrapped(console.screen, failureReportRow(code, location, console.screen.width),
                  console.output);
    appendLineBreak(console.screen, console.output);
    abortProgram(AbortCause::failure);
}

}  // namespace mvgen
