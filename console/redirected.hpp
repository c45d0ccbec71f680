#pragma once

// Answers read from redirected input: a stream of keys in which every line
// end (CR LF, LF or CR) is one Enter.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/editor/text.hpp"

namespace mvgen {

// Makes one line of redirected input an answer, as typing it would: control
// bytes other than TAB are dropped, a TAB becomes blanks up to the next
// multiple of 8 characters, and at most 255 bytes are kept, never splitting
// a character. The rules say what a character is.
std::string cleanRedirectedLine(std::string_view raw, TextRules rules = TextRules::utf8Columns);

// Redirected bytes not yet consumed, and the line end in progress.
struct RedirectedInput {
    std::string buffer;                        // bytes read but not yet consumed
    std::size_t offset = 0;                    // start of the unconsumed bytes in `buffer`
    std::string line;                          // the current line so far, control bytes dropped
    bool afterCarriageReturn = false;          // an LF now still belongs to that CR
    bool lineStarted = false;                  // some byte of the current line was read
    TextRules rules = TextRules::utf8Columns;  // what a character is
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
