// Redirected input: the lines and keys taken from a stream are the same
// however the stream arrives in reads, and agree with a plain reading of the
// whole stream: a line is the bytes up to CR LF, LF or CR, cleaned; a key is
// a line end or one character.
//
// Input: a list of operations (take a line or a key), the sizes of the
// reads, then the stream itself.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/limits.hpp"
#include "console/editor/text.hpp"
#include "console/redirected.hpp"
#include "fuzz/fuzz_check.hpp"

using mvgen::fuzz::require;

namespace {

enum class Operation { line, key };

struct Outcome {
    mvgen::TakeStatus status;
    std::string line;
    bool operator==(const Outcome&) const = default;
};

void requireClean(std::string_view line) {
    require(line.size() <= mvgen::maxAnswerBytes, "a line keeps at most 255 bytes");
    for (const char c : line) {
        require(!mvgen::isControlByte(static_cast<unsigned char>(c)),
                "a line holds no control byte");
    }
}

// The stream read in one go, by the rules alone.
std::vector<Outcome> readPlainly(std::string_view stream,
                                 const std::vector<Operation>& operations) {
    std::vector<Outcome> outcomes;
    std::size_t at = 0;
    const auto skipLineEnd = [&](std::size_t end) {
        at = end + 1;
        if (stream[end] == '\r' && at < stream.size() && stream[at] == '\n') ++at;
    };
    for (const Operation operation : operations) {
        if (at == stream.size()) {
            outcomes.push_back({mvgen::TakeStatus::endOfInput, {}});
            continue;
        }
        if (operation == Operation::line) {
            const std::size_t end = std::min(stream.find_first_of("\r\n", at), stream.size());
            outcomes.push_back({mvgen::TakeStatus::taken,
                                mvgen::cleanRedirectedLine(stream.substr(at, end - at),
                                                           mvgen::TextRules::utf8Columns)});
            if (end == stream.size()) {
                at = end;
            } else {
                skipLineEnd(end);
            }
        } else {
            outcomes.push_back({mvgen::TakeStatus::taken, {}});
            if (stream[at] == '\r' || stream[at] == '\n') {
                skipLineEnd(at);
            } else {
                at += mvgen::characterLengthAt(stream, at);
            }
        }
    }
    return outcomes;
}

// The stream as the console reads it: more bytes whenever the input asks
// for them, the end of input once the reads are used up.
std::vector<Outcome> readInPieces(std::string_view stream, const std::vector<std::size_t>& reads,
                                  const std::vector<Operation>& operations) {
    mvgen::RedirectedInput input{mvgen::TextRules::utf8Columns};
    std::vector<Outcome> outcomes;
    std::size_t fed = 0;
    std::size_t nextRead = 0;
    bool ended = false;
    const auto readMore = [&] {
        if (fed == stream.size()) {
            ended = true;
            return;
        }
        const std::size_t size = nextRead < reads.size() ? reads[nextRead++] : stream.size();
        const std::size_t count = std::min(size, stream.size() - fed);
        mvgen::addRedirectedBytes(input, stream.substr(fed, count));
        fed += count;
    };
    for (const Operation operation : operations) {
        for (;;) {
            Outcome outcome{mvgen::TakeStatus::needMore, {}};
            outcome.status = operation == Operation::line
                                 ? mvgen::takeRedirectedLine(input, ended, outcome.line)
                                 : mvgen::takeRedirectedKey(input, ended);
            // What waits unread never grows past what one answer needs
            // beyond the read itself.
            require(input.editor.text.size() <= mvgen::maxAnswerBytes &&
                        input.decoder.pending.size() <= 4,
                    "a long line stops growing");
            if (outcome.status == mvgen::TakeStatus::needMore) {
                require(!ended, "after the end of input nothing is awaited");
                readMore();
                continue;
            }
            if (operation == Operation::line && outcome.status == mvgen::TakeStatus::taken) {
                requireClean(outcome.line);
            }
            outcomes.push_back(std::move(outcome));
            break;
        }
    }
    return outcomes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<Operation> operations(provider.ConsumeIntegralInRange<std::size_t>(1, 24));
    for (Operation& operation : operations)
        operation = provider.ConsumeBool() ? Operation::key : Operation::line;
    std::vector<std::size_t> reads(provider.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (std::size_t& read : reads) read = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string stream = provider.ConsumeRemainingBytesAsString();

    // A line of its own, cleaned.
    const std::string cleaned = mvgen::cleanRedirectedLine(stream, mvgen::TextRules::utf8Columns);
    requireClean(cleaned);
    require(mvgen::cleanRedirectedLine(cleaned, mvgen::TextRules::utf8Columns) == cleaned,
            "a clean line stays as it is");

    const std::vector<Outcome> plain = readPlainly(stream, operations);
    require(readInPieces(stream, reads, operations) == plain,
            "the reads agree with the plain reading");
    require(readInPieces(stream, {}, operations) == plain,
            "one read agrees with the plain reading");
    return 0;
}
