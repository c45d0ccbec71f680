#pragma once

// What the console's files share, and nothing else includes. The console is
// one per process, as the terminal it takes over is, and almost every
// primitive touches several of its parts at once (the screen model, the
// output buffer, the keys typed ahead, the mode): they stand in one struct,
// `console`, in one visible place, rather than passed down every call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/editor/capabilities.hpp"
#include "console/editor/charset.hpp"
#include "console/editor/keys.hpp"
#include "console/editor/screen.hpp"
#include "console/editor/text.hpp"
#include "console/redirected.hpp"
#include "console/screen_record.hpp"

namespace mvgen::console_internal {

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

enum class InputMode {
    editedKeys,  // a terminal on both ends: keys edited on the screen
    silentKeys,  // keys from a terminal, output elsewhere: echo at Enter
    lines,       // redirected input: lines of a stream
};

struct Console {
    // Output that is no terminal keeps its bytes as they are, each UTF-8
    // sequence or stray byte one column whatever the locale; a terminal's
    // screen, by the run's rules, takes its place (caller_terminal.cpp).
    explicit Console(TextRules rules)
        : screen(TextRules::utf8Columns), decoder(rules), redirected(rules), textRules(rules) {}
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
    TextRules textRules;
    std::string step = "start";
    CallLimits limits;
    bool holdAtEnd = false;
    std::int64_t startMs = 0;      // when the console was started, for the call's length
    std::int64_t lastInputMs = 0;  // when input last came, for the idle limit
    // The caller's character set, where it is not the locale's: the input's
    // bytes are turned into the locale's before anything reads them, and
    // the output into the caller's as it is written.
    CallerCharset charset;
    std::string outgoing;  // the output in the caller's set
    std::string incoming;  // redirected input in the locale's set
};

// The one console: startConsole creates it with the run's text rules, so
// that no part of it reads answers by rules of its own.
extern std::optional<Console> consoleState;
inline Console& console() { return *consoleState; }

enum class KeyRead { key, endOfInput, breakKey, continued, windowChanged, deadline };

bool breakWaiting();

// Before a wait that may block: the limits apply to it.
void limitNextWait();

void noteInputCame();

// A limit of the call ran out: the notice on a row of its own, then the
// end, as after a hang-up (an unfinished form removed), with no key to wait
// for.
[[noreturn]] void endForTime();

// Before a wait and at the end: the terminal's cursor goes where the
// screen model's is, over blanks it held back.
void flushOutput();

void keepOutputBounded();

// The writes that make up the screen: each goes into the output and, where
// keys are edited on the screen, into the record from which the screen is
// written again after the window changed size.
void noteShown(ShownWrite kind, std::string_view text = {});

void showWrapped(std::string_view text);

void showLineBreak();

// Reads the keys typed while output is written, without waiting; true when
// a break key is among them.
bool takeKeysTypedMeanwhile();

// The next key press from the terminal, decoding its byte sequence. The
// break key and a serial BREAK break at every wait. `continued`: the program
// was stopped and continued, and the screen may need drawing again;
// `windowChanged`: the window changed size, and so did the screen;
// `deadline`: a limit of the call ran out.
KeyRead readTerminalKey(KeyPress& key);

void discardTypedAhead();

// Always follows showPrompt, which honoured a pending break already. A
// redirected line is always the whole answer: it has no starting text.
std::string readAnswerLine(std::string_view operation, std::string_view start);

[[noreturn]] void leave(int status);

[[noreturn]] void inputRanOut(std::string_view operation);

// A terminal on standard output: its capabilities from terminfo (or, where
// TERM names none, from a door's drop file), its cells by the text rules,
// its width from the window. Output that is no terminal needs none of these
// and is written as it always was.
void useTerminalOnOutput(TerminalWithoutTerm withoutTerm);

// Reads and writes the caller's character set `name` (empty: the locale's).
void useCallerCharset(const std::string& name);

// The output as the caller's set has it.
std::string_view outputForCaller();

// A character of the caller's dropped on its way in is due a bell, as a
// key dropped for want of room is.
void noteDroppedCallerCharacters();

// The latest input's bytes (redirected ones) in the locale's set.
std::string_view inputInLocale();

}  // namespace mvgen::console_internal
