#include "console/redirected.hpp"

#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

namespace {

std::string_view unconsumed(const RedirectedInput& input) {
    return std::string_view(input.buffer).substr(input.offset);
}

void consume(RedirectedInput& input, std::size_t count) {
    input.offset += count;
    if (input.offset == input.buffer.size()) {
        input.buffer.clear();
        input.offset = 0;
    }
}

// Passes over the LF of a CR LF line end whose CR was taken already.
void skipLineFeedOfCrLf(RedirectedInput& input) {
    if (!input.afterCarriageReturn) return;
    const std::string_view rest = unconsumed(input);
    if (rest.empty()) return;
    if (rest.front() == '\n') consume(input, 1);
    input.afterCarriageReturn = false;
}

void typeKeys(RedirectedInput& input) {
    for (const KeyPress& key : input.keys) (void)applyKey(input.editor, key);
    input.keys.clear();
}

// Types the bytes of a line, as a terminal's keys. The dropped control
// bytes are gone before the keys are decoded, so the bytes around one join
// as they would when read from a stream.
void typeLineBytes(RedirectedInput& input, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(byte) && byte != '\t') continue;
        feedKeyByte(input.decoder, byte, input.keys);
        typeKeys(input);
    }
}

// The line typed so far, as the answer; the next line starts empty.
void endLine(RedirectedInput& input, std::string& line) {
    flushPendingKeys(input.decoder, input.keys);
    typeKeys(input);
    line = input.editor.text;
    input.editor.text.clear();
    input.editor.lengths.clear();
    input.editor.position = 0;
}

}  // namespace

std::string cleanRedirectedLine(std::string_view raw, TextRules rules) {
    RedirectedInput input(rules);
    typeLineBytes(input, raw);
    std::string line;
    endLine(input, line);
    return line;
}

void addRedirectedBytes(RedirectedInput& input, std::string_view bytes) {
    // The bytes already taken give up their room first, so the buffer never
    // holds more than the unread rest and the new bytes.
    input.buffer.erase(0, input.offset);
    input.offset = 0;
    input.buffer += bytes;
}

TakeStatus takeRedirectedLine(RedirectedInput& input, bool inputEnded, std::string& line) {
    skipLineFeedOfCrLf(input);
    const std::string_view rest = unconsumed(input);
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view piece = rest.substr(0, end);
    if (!piece.empty()) input.lineStarted = true;
    typeLineBytes(input, piece);
    if (end == std::string_view::npos) {
        consume(input, rest.size());
        if (!inputEnded) return TakeStatus::needMore;
        // A last line without a line end is still a line.
        if (!input.lineStarted) return TakeStatus::endOfInput;
    } else {
        input.afterCarriageReturn = rest[end] == '\r';
        consume(input, end + 1);
    }
    endLine(input, line);
    input.lineStarted = false;
    return TakeStatus::taken;
}

TakeStatus takeRedirectedKey(RedirectedInput& input, bool inputEnded) {
    skipLineFeedOfCrLf(input);
    const std::string_view rest = unconsumed(input);
    if (rest.empty()) return inputEnded ? TakeStatus::endOfInput : TakeStatus::needMore;
    if (rest.front() == '\r' || rest.front() == '\n') {
        input.afterCarriageReturn = rest.front() == '\r';
        consume(input, 1);
        return TakeStatus::taken;
    }
    // A character may still be arriving: wait for its bytes unless the
    // input has ended.
    if (!inputEnded && readsUtf8(input.rules) && utf8SequenceLength(rest) == 0 &&
        isUtf8Prefix(rest)) {
        return TakeStatus::needMore;
    }
    consume(input, readsUtf8(input.rules) ? characterLengthAt(rest, 0) : 1);
    return TakeStatus::taken;
}

}  // namespace mvgen
