// Key decoding: every byte ends up in a key, each key is well formed, what is
// pending stays short, and how the bytes are split into reads does not
// matter, as long as the decoder is flushed only where the input paused.
//
// Input: pieces, each a length (0 to 16), a flag telling whether the input
// paused after it (the key timeout ran out), and that many bytes. The bytes
// are decoded twice: as they are, and as a terminal that marks a BREAK and
// a 0xFF byte sends them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/text.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

namespace {

struct Piece {
    std::string bytes;
    bool pauseAfter = false;
};

constexpr std::size_t longestPiece = 16;

bool sameKeys(const std::vector<mvgen::KeyPress>& a, const std::vector<mvgen::KeyPress>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].text() != b[i].text()) return false;
    }
    return true;
}

void requireWellFormed(const mvgen::KeyPress& press) {
    const auto code = static_cast<unsigned>(press.key);
    if (code <= 0xFF) {
        require(press.length == 1 && static_cast<unsigned char>(press.bytes[0]) == code,
                "a byte key holds its byte");
        require(code != 0x1B, "an escape byte always starts a sequence or is Esc");
    } else if (press.key == mvgen::Key::character) {
        require(press.length >= 2 && press.length <= 4, "a character key holds 2 to 4 bytes");
        require(mvgen::utf8SequenceLength(press.text()) == press.length,
                "a character key holds one valid UTF-8 sequence");
    } else {
        require(press.length == 0, "a named key holds no bytes");
        require(press.key <= mvgen::Key::serialBreak, "a named key is one of ours");
    }
}

// The decoder as the console drives it: each read is decoded byte by byte,
// and a flush happens only when the timeout ran out with a key pending.
std::vector<mvgen::KeyPress> decodeInPieces(const std::vector<Piece>& pieces,
                                            mvgen::ByteMarking marking) {
    mvgen::KeyDecoder decoder{mvgen::TextRules::utf8Columns};
    decoder.marking = marking;
    std::vector<mvgen::KeyPress> keys;
    for (const Piece& piece : pieces) {
        for (const char c : piece.bytes) {
            mvgen::feedKeyByte(decoder, static_cast<unsigned char>(c), keys);
            require(decoder.pending.size() <= mvgen::maxPendingKeyBytes,
                    "a pending key stays short");
        }
        // With nothing pending the console waits without a timeout; a flush
        // then must not change anything either.
        if (piece.pauseAfter || !mvgen::keyPending(decoder)) mvgen::flushPendingKeys(decoder, keys);
    }
    mvgen::flushPendingKeys(decoder, keys);
    require(!mvgen::keyPending(decoder), "a flush leaves nothing pending");

    // Whatever came before, a flushed decoder reads the next key afresh.
    std::vector<mvgen::KeyPress> del;
    for (const char c : std::string("\x1b[3~"))
        mvgen::feedKeyByte(decoder, static_cast<unsigned char>(c), del);
    require(del.size() == 1 && del[0].key == mvgen::Key::del, "a flushed decoder starts afresh");
    return keys;
}

// The same bytes as one stream, flushed only at the pauses.
std::vector<mvgen::KeyPress> decodeAtOnce(const std::string& stream,
                                          const std::vector<std::size_t>& pauses,
                                          mvgen::ByteMarking marking) {
    mvgen::KeyDecoder decoder{mvgen::TextRules::utf8Columns};
    decoder.marking = marking;
    std::vector<mvgen::KeyPress> keys;
    std::size_t nextPause = 0;
    for (std::size_t i = 0; i <= stream.size(); ++i) {
        while (nextPause < pauses.size() && pauses[nextPause] == i) {
            mvgen::flushPendingKeys(decoder, keys);
            ++nextPause;
        }
        if (i < stream.size())
            mvgen::feedKeyByte(decoder, static_cast<unsigned char>(stream[i]), keys);
    }
    mvgen::flushPendingKeys(decoder, keys);
    return keys;
}

// The stream less each LF or NUL that directly follows a CR with no pause
// in between: the rest of that Enter.
std::string withoutEndsOfEnter(const std::string& stream, const std::vector<std::size_t>& pauses) {
    std::string kept;
    std::size_t nextPause = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        bool pausedBefore = false;
        while (nextPause < pauses.size() && pauses[nextPause] <= i) {
            pausedBefore = pausedBefore || pauses[nextPause] == i;
            ++nextPause;
        }
        const bool endOfEnter = i > 0 && !pausedBefore && stream[i - 1] == '\r' &&
                                (stream[i] == '\n' || stream[i] == '\0');
        if (!endOfEnter) kept += stream[i];
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<Piece> pieces;
    std::string stream;
    std::vector<std::size_t> pauses;
    while (provider.remaining_bytes() > 0) {
        Piece piece;
        const auto length = provider.ConsumeIntegralInRange<std::size_t>(0, longestPiece);
        piece.pauseAfter = provider.ConsumeBool();
        piece.bytes = provider.ConsumeBytesAsString(length);
        stream += piece.bytes;
        if (piece.pauseAfter) pauses.push_back(stream.size());
        pieces.push_back(std::move(piece));
    }

    const std::vector<mvgen::KeyPress> marked =
        decodeInPieces(pieces, mvgen::ByteMarking::breakAndFF);
    for (const mvgen::KeyPress& press : marked) requireWellFormed(press);
    require(sameKeys(marked, decodeAtOnce(stream, pauses, mvgen::ByteMarking::breakAndFF)),
            "with marks too, the split into reads does not matter");

    const std::vector<mvgen::KeyPress> keys = decodeInPieces(pieces, mvgen::ByteMarking::none);
    for (const mvgen::KeyPress& press : keys) {
        requireWellFormed(press);
        require(press.key != mvgen::Key::serialBreak, "only marked input holds a BREAK");
    }
    require(sameKeys(keys, decodeAtOnce(stream, pauses, mvgen::ByteMarking::none)),
            "the split into reads does not matter");

    // Every byte is in some key: outside escape sequences the keys give back
    // the bytes themselves (but the ends of Enter), and inside them only
    // named keys stand.
    std::string texts;
    for (const mvgen::KeyPress& press : keys) texts += press.text();
    if (stream.find('\x1b') == std::string::npos) {
        require(texts == withoutEndsOfEnter(stream, pauses), "without Esc the keys are the bytes");
    } else {
        std::size_t at = 0;
        for (const char c : texts) {
            at = stream.find(c, at);
            require(at != std::string::npos, "the keys' bytes come from the input, in order");
            ++at;
        }
    }
    return 0;
}
