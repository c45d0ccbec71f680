#include "console/redirected.hpp"

#include "console/editor/limits.hpp"
#include "console/editor/text.hpp"

namespace mvgen {

namespace {

// Enough raw bytes to fill an answer: every byte kept adds at least one byte
// to it, and a character is at most four bytes long.
constexpr std::size_t rawLineLimit = maxAnswerBytes + 4;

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

}  // namespace

std::string cleanRedirectedLine(std::string_view raw, TextRules rules) {
    // The dropped control bytes are gone before characters are counted, so
    // the bytes around one join as they would when read from a stream.
    std::string kept;
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isControlByte(byte) || byte == '\t') kept += c;
        // Each kept byte adds at least one byte to the answer.
        if (kept.size() >= rawLineLimit) break;
    }
    std::string line;
    std::size_t characters = 0;
    for (std::size_t offset = 0; offset < kept.size();) {
        if (kept[offset] == '\t') {
            for (std::size_t blanks = tabBlanks(characters); blanks > 0; --blanks) {
                if (!fitsInAnswer(line.size(), 1)) return line;
                line += ' ';
                ++characters;
            }
            ++offset;
            continue;
        }
        const std::size_t length = characterAt(rules, kept, offset).length;
        if (!fitsInAnswer(line.size(), length)) return line;
        line += std::string_view(kept).substr(offset, length);
        ++characters;
        offset += length;
    }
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
    // Control bytes are dropped at once, and a long line stops growing once
    // it holds more than an answer can keep, so memory stays bounded.
    for (const char c : piece) {
        const auto byte = static_cast<unsigned char>(c);
        if ((isControlByte(byte) && byte != '\t') || input.line.size() >= rawLineLimit) continue;
        input.line += c;
    }
    if (end == std::string_view::npos) {
        consume(input, rest.size());
        if (!inputEnded) return TakeStatus::needMore;
        // A last line without a line end is still a line.
        if (!input.lineStarted) return TakeStatus::endOfInput;
    } else {
        input.afterCarriageReturn = rest[end] == '\r';
        consume(input, end + 1);
    }
    line = cleanRedirectedLine(input.line);
    input.line.clear();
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
