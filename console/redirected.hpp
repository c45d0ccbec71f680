#pragma once

// Answers read from redirected input: a stream of keys in which every line
// end (CR LF, LF or CR) is one Enter.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

// Makes one line of redirected input an answer, as typing it would: control
// bytes other than TAB are dropped, and the rest go key by key into a line
// editor, by the run's rules, as the keys typed at a terminal do. So a TAB
// types blanks up to the next multiple of 8 characters, and a character
// that would take the answer past 255 bytes is refused while a shorter one
// after it may still fit.
std::string cleanRedirectedLine(std::string_view raw, TextRules rules);

// Redirected bytes not yet consumed, and the line in progress. The rules are
// the run's, the same as for typed answers: there is no default.
struct RedirectedInput {
    explicit RedirectedInput(TextRules textRules)
        : rules(textRules), decoder(textRules), editor(textRules) {}
    std::string buffer;                // bytes read but not yet consumed
    std::size_t offset = 0;            // start of the unconsumed bytes in `buffer`
    bool afterCarriageReturn = false;  // an LF now still belongs to that CR
    bool lineStarted = false;          // some byte of the current line was read
    TextRules rules;                   // what a character is
    // The current line so far, typed key by key: it never holds more than
    // an answer can, however long the line.
    KeyDecoder decoder;
    LineEditor editor;
    std::vector<KeyPress> keys;  // the keys of the latest byte
};

// Adds bytes that were read.
void addRedirectedBytes(RedirectedInput& input, std::string_view bytes);

enum class TakeStatus { taken, needMore, endOfInput };

// Takes the next line (without its end) into `line`. With `inputEnded` the
// last line needs no line end; with nothing left it is the end of input.
TakeStatus takeRedirectedLine(RedirectedInput& input, bool inputEnded, std::string& line);

// Takes one key: a line end, or one character by the input's rules (a
// control byte included).
TakeStatus takeRedirectedKey(RedirectedInput& input, bool inputEnded);

}  // namespace mvgen
