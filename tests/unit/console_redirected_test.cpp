// Redirected input: cleaning a line, and taking lines
// and keys from a stream in which CR LF, LF and CR are each one Enter.

#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/redirected.hpp"

namespace mvgen {
namespace {

struct CleanCase {
    std::string_view raw;
    std::string_view clean;
};

const std::string euro = "\xE2\x82\xAC";  // three bytes, one character

TEST(CleanRedirectedLine, Table) {
    const CleanCase cases[] = {
        {"", ""},
        {"Sam Sample", "Sam Sample"},
        {"  a, \"b\"  ", "  a, \"b\"  "},  // blanks, commas and quotes stay
        // TAB: blanks up to the next multiple of 8, counted in characters.
        {"\t", "        "},
        {"a\tb", "a       b"},
        {"abcdefg\tx", "abcdefg x"},
        {"abcdefgh\tx", "abcdefgh        x"},
        {"\t\t", std::string_view("                ")},
        {"\xC3\xA9\tx", "\xC3\xA9       x"},  // é is one character
        {"\xE2\x82\xAC\xE2\x82\xAC\tx", "\xE2\x82\xAC\xE2\x82\xAC      x"},
        {"\xFF\tx", "\xFF       x"},  // a stray byte is one too
        // Control bytes other than TAB are dropped, and do not count.
        {"a\x01"
         "b\x7F"
         "c",
         "abc"},
        {"\x1b[A", "[A"},
        {"\x01\tx", "        x"},
        {"a\x08\tx", "a       x"},
        {"\r\nx\f", "x"},
        // Bytes above 127 stay, valid or not.
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\x80\x9F\xA0\xFF", "\x80\x9F\xA0\xFF"},
    };
    for (const CleanCase& c : cases) {
        EXPECT_EQ(cleanRedirectedLine(c.raw, TextRules::utf8Columns), c.clean)
            << "[" << c.raw << "]";
    }
}

TEST(CleanRedirectedLine, NulBytesAreDropped) {
    const std::string raw("a\0b\0", 4);
    EXPECT_EQ(cleanRedirectedLine(raw, TextRules::utf8Columns), "ab");
}

TEST(CleanRedirectedLine, KeepsAtMost255Bytes) {
    EXPECT_EQ(cleanRedirectedLine(std::string(255, 'a'), TextRules::utf8Columns),
              std::string(255, 'a'));
    EXPECT_EQ(cleanRedirectedLine(std::string(300, 'a'), TextRules::utf8Columns),
              std::string(255, 'a'));
    EXPECT_EQ(cleanRedirectedLine(std::string(100000, 'a'), TextRules::utf8Columns),
              std::string(255, 'a'));
    // Dropped control bytes do not count towards the limit.
    std::string mixed;
    for (int i = 0; i < 300; ++i) mixed += "a\x01";
    EXPECT_EQ(cleanRedirectedLine(mixed, TextRules::utf8Columns), std::string(255, 'a'));
    // A TAB near the end fills up to the limit only.
    EXPECT_EQ(cleanRedirectedLine(std::string(250, 'a') + "\tb", TextRules::utf8Columns),
              std::string(250, 'a') + "     ");
    EXPECT_EQ(cleanRedirectedLine(std::string(254, 'a') + "\tb", TextRules::utf8Columns),
              std::string(254, 'a') + " ");
}

TEST(CleanRedirectedLine, NeverSplitsACharacter) {
    // 254 bytes and a two-byte character: it does not fit whole.
    EXPECT_EQ(cleanRedirectedLine(std::string(254, 'a') + "\xC3\xA9", TextRules::utf8Columns),
              std::string(254, 'a'));
    EXPECT_EQ(cleanRedirectedLine(std::string(253, 'a') + "\xC3\xA9", TextRules::utf8Columns),
              std::string(253, 'a') + "\xC3\xA9");
    EXPECT_EQ(cleanRedirectedLine(std::string(253, 'a') + euro, TextRules::utf8Columns),
              std::string(253, 'a'));
    EXPECT_EQ(cleanRedirectedLine(std::string(252, 'a') + euro + "b", TextRules::utf8Columns),
              std::string(252, 'a') + euro);
    EXPECT_EQ(
        cleanRedirectedLine(std::string(252, 'a') + "\xF0\x9F\x98\x80", TextRules::utf8Columns),
        std::string(252, 'a'));
    // A smaller character after the one refused still fits, as when typed.
    EXPECT_EQ(cleanRedirectedLine(std::string(253, 'a') + euro + "b", TextRules::utf8Columns),
              std::string(253, 'a') + "b");
    // Only euros: 85 of them are 255 bytes.
    std::string euros;
    for (int i = 0; i < 100; ++i) euros += euro;
    EXPECT_EQ(cleanRedirectedLine(euros, TextRules::utf8Columns), euros.substr(0, 255));
    // Two-byte characters: 127 of them, 254 bytes.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(cleanRedirectedLine(accents, TextRules::utf8Columns), accents.substr(0, 254));
}

// Takes every line from an input that has ended, and the status at the end.
std::vector<std::string> allLines(std::string_view bytes) {
    RedirectedInput input{TextRules::utf8Columns};
    addRedirectedBytes(input, bytes);
    std::vector<std::string> lines;
    std::string line;
    for (int guard = 0; guard < 1000; ++guard) {
        const TakeStatus status = takeRedirectedLine(input, true, line);
        if (status == TakeStatus::endOfInput) return lines;
        EXPECT_EQ(status, TakeStatus::taken);
        lines.push_back(line);
    }
    ADD_FAILURE() << "no end of input";
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TakeRedirectedLine, EachLineEndIsOneEnter) {
    EXPECT_EQ(allLines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(allLines("a\nb\n"), (Lines{"a", "b"}));
    EXPECT_EQ(allLines("a\rb\r"), (Lines{"a", "b"}));
    EXPECT_EQ(allLines("a\r\nb\nc\rd\r\n"), (Lines{"a", "b", "c", "d"}));
    // Empty lines, each kind.
    EXPECT_EQ(allLines("\r\n\n\r"), (Lines{"", "", ""}));
    EXPECT_EQ(allLines("\r\r"), (Lines{"", ""}));
    EXPECT_EQ(allLines("\n\r"), (Lines{"", ""}));  // LF, then a lone CR
    EXPECT_EQ(allLines("\r\n\r\n"), (Lines{"", ""}));
    EXPECT_EQ(allLines("\n\n"), (Lines{"", ""}));
}

TEST(TakeRedirectedLine, LastLineWithoutLineEnd) {
    EXPECT_EQ(allLines("a\nlast"), (Lines{"a", "last"}));
    EXPECT_EQ(allLines("only"), Lines{"only"});
    EXPECT_EQ(allLines(""), Lines{});
    EXPECT_EQ(allLines("a\n"), Lines{"a"});
    EXPECT_EQ(allLines("a\r"), Lines{"a"});
    EXPECT_EQ(allLines("a\r\n"), Lines{"a"});
}

TEST(TakeRedirectedLine, LinesAreCleaned) {
    EXPECT_EQ(allLines("a\tb\x01\n\x1b[A\n"), (Lines{"a       b", "[A"}));
    EXPECT_EQ(allLines(std::string(300, 'x') + "\nnext\n"), (Lines{std::string(255, 'x'), "next"}));
}

TEST(TakeRedirectedLine, WaitsForMoreUntilTheInputEnds) {
    RedirectedInput input{TextRules::utf8Columns};
    std::string line = "untouched";
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    addRedirectedBytes(input, "ab");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    EXPECT_EQ(line, "untouched");
    addRedirectedBytes(input, "c");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    addRedirectedBytes(input, "d\nrest");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    EXPECT_EQ(line, "abcd");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    EXPECT_EQ(takeRedirectedLine(input, true, line), TakeStatus::taken);
    EXPECT_EQ(line, "rest");
    EXPECT_EQ(takeRedirectedLine(input, true, line), TakeStatus::endOfInput);
    EXPECT_EQ(takeRedirectedLine(input, true, line), TakeStatus::endOfInput);
}

TEST(TakeRedirectedLine, CrLfSplitAcrossTwoReads) {
    RedirectedInput input{TextRules::utf8Columns};
    std::string line;
    addRedirectedBytes(input, "abc\r");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    EXPECT_EQ(line, "abc");
    // The LF arrives with the next read: it belongs to that CR.
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    addRedirectedBytes(input, "\ndef\r");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    EXPECT_EQ(line, "def");
    addRedirectedBytes(input, "\n");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::needMore);
    EXPECT_EQ(takeRedirectedLine(input, true, line), TakeStatus::endOfInput);
}

TEST(TakeRedirectedLine, CrThenAnotherLineNotAnLf) {
    RedirectedInput input{TextRules::utf8Columns};
    std::string line;
    addRedirectedBytes(input, "abc\r");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    addRedirectedBytes(input, "\r");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    EXPECT_EQ(line, "");
    addRedirectedBytes(input, "x\n");
    EXPECT_EQ(takeRedirectedLine(input, false, line), TakeStatus::taken);
    EXPECT_EQ(line, "x");
}

TEST(TakeRedirectedLine, SplitAtEveryByteGivesTheSameLines) {
    const std::string stream = "a\r\nb\n\rc\r\r\nd\te\x01\xC3\xA9\r\n\nlast";
    const Lines whole = allLines(stream);
    EXPECT_EQ(whole, (Lines{"a", "b", "", "c", "", "d       e\xC3\xA9", "", "last"}));
    RedirectedInput input{TextRules::utf8Columns};
    Lines lines;
    std::string line;
    std::size_t fed = 0;
    for (int guard = 0; guard < 1000; ++guard) {
        const bool ended = fed == stream.size();
        const TakeStatus status = takeRedirectedLine(input, ended, line);
        if (status == TakeStatus::endOfInput) break;
        if (status == TakeStatus::taken) lines.push_back(line);
        if (status == TakeStatus::needMore) addRedirectedBytes(input, stream.substr(fed++, 1));
    }
    EXPECT_EQ(lines, whole);
}

TEST(TakeRedirectedLine, HugeLineKeepsMemoryBounded) {
    // 100,000 bytes without a line end, read in the console's chunks of 4096:
    // the line kept so far never grows past what an answer can hold.
    const std::string huge = std::string(100000, 'x') + "\nnext\n";
    RedirectedInput input{TextRules::utf8Columns};
    std::string line;
    std::size_t fed = 0;
    Lines lines;
    for (int guard = 0; guard < 1000 && lines.size() < 2; ++guard) {
        const TakeStatus status = takeRedirectedLine(input, fed == huge.size(), line);
        EXPECT_LE(input.editor.text.size(), 255U);
        EXPECT_LE(input.editor.text.capacity(), 1024U);
        EXPECT_LE(input.decoder.pending.size(), 4U);
        EXPECT_LE(input.buffer.size(), 4096U);
        if (status == TakeStatus::taken) lines.push_back(line);
        if (status == TakeStatus::needMore) {
            const std::size_t size = std::min<std::size_t>(4096, huge.size() - fed);
            addRedirectedBytes(input, std::string_view(huge).substr(fed, size));
            fed += size;
            EXPECT_LE(input.buffer.capacity(), 2U * 4096U);
        }
    }
    EXPECT_EQ(lines, (Lines{std::string(255, 'x'), "next"}));
}

TEST(TakeRedirectedLine, HugeLineOfControlBytesAndTabs) {
    std::string huge;
    for (int i = 0; i < 50000; ++i) huge += "\x01\t";
    EXPECT_EQ(allLines(huge + "\n"), Lines{std::string(255, ' ')});
}

// One step of a key wait's input: bytes arrive, the input ends, or a key or
// a line is taken with the status (and the line) it should give.
struct Step {
    enum class Kind { arrive, end, key, line } kind;
    std::string_view text;  // the bytes that arrive, or the line taken
    TakeStatus status = TakeStatus::taken;
};
Step arrive(std::string_view bytes) { return {Step::Kind::arrive, bytes}; }
const Step inputEnds{Step::Kind::end, {}};
Step takeKey(TakeStatus status = TakeStatus::taken) { return {Step::Kind::key, {}, status}; }
Step takeLine(std::string_view text) { return {Step::Kind::line, text}; }
Step takeNoLine(TakeStatus status) { return {Step::Kind::line, {}, status}; }

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(TakeRedirectedKey, AKeyIsOneCharacterOrOneLineEnd) {
    const TakeStatus more = TakeStatus::needMore;
    const TakeStatus ended = TakeStatus::endOfInput;
    const std::vector<KeyCase> cases{
        {"a key, then the rest of its line; LF, CR, Ctrl+C and a two-byte character one key each",
         {arrive("ab\r\n\n\r\x03\xC3\xA9z"), inputEnds, takeKey(), takeLine("b"), takeKey(),
          takeKey(), takeKey(), takeKey(), takeLine("z"), takeKey(ended)}},
        {"CR LF is one key", {arrive("\r\nanswer\n"), inputEnds, takeKey(), takeLine("answer")}},
        {"CR LF split at a key wait", {arrive("\r"), takeKey(), arrive("\nY\n"), takeLine("Y")}},
        {"an empty line answers a key wait",
         {arrive("\nY\n"), inputEnds, takeKey(), takeLine("Y")}},
        // The Enter after a key is read by the next prompt as an empty answer.
        {"Y and LF",
         {arrive("Y\nN\n"), inputEnds, takeKey(), takeLine(""), takeLine("N"), takeNoLine(ended)}},
        {"Y and CR LF",
         {arrive("Y\r\nN\r\n"), inputEnds, takeKey(), takeLine(""), takeLine("N"),
          takeNoLine(ended)}},
        {"Y and CR",
         {arrive("Y\rN\r"), inputEnds, takeKey(), takeLine(""), takeLine("N"), takeNoLine(ended)}},
        {"nothing, then the end; a CR at the very end is one key",
         {takeKey(more), inputEnds, takeKey(ended), arrive("\r"), takeKey(), takeKey(ended)}},
        {"a character arriving in pieces is awaited",
         {arrive("\xE2\x82"), takeKey(more),
          arrive("\xAC"
                 "b\n"),
          takeKey(), takeLine("b")}},
        {"a character cut short by the end: a key a byte",
         {arrive("\xE2\x82"), inputEnds, takeKey(), takeKey(), takeKey(ended)}},
        {"a stray byte is not awaited", {arrive("\xFF"), takeKey()}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RedirectedInput input{TextRules::utf8Columns};
        bool inputEnded = false;
        for (std::size_t index = 0; index < c.steps.size(); ++index) {
            SCOPED_TRACE("step " + std::to_string(index + 1));
            const Step& step = c.steps[index];
            std::string taken = "unchanged";
            switch (step.kind) {
            case Step::Kind::arrive: addRedirectedBytes(input, step.text); break;
            case Step::Kind::end: inputEnded = true; break;
            case Step::Kind::key:
                EXPECT_EQ(takeRedirectedKey(input, inputEnded), step.status);
                break;
            case Step::Kind::line:
                EXPECT_EQ(takeRedirectedLine(input, inputEnded, taken), step.status);
                if (step.status == TakeStatus::taken) {
                    EXPECT_EQ(taken, step.text);
                }
                break;
            }
        }
    }
}

// A redirected line is counted by the locale's rules, as typing it would
// be: what a character is decides where Tab stops and which character no
// longer fits in 255 bytes.
TEST(CleanRedirectedLine, CountsByTheLocalesRules) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string accented = "e\xCC\x81";  // e and a combining acute
    struct Case {
        TextRules rules;
        std::string raw;
        std::string clean;
    };
    const Case cases[] = {
        // One character of three bytes, or three characters.
        {TextRules::utf8Cells, accented + "\tx", accented + std::string(7, ' ') + "x"},
        {TextRules::singleByte, accented + "\tx", accented + std::string(5, ' ') + "x"},
        // The letter fits and stays; its accent, typed after it, no longer
        // fits, as at a terminal.
        {TextRules::utf8Cells, std::string(253, 'a') + accented, std::string(253, 'a') + "e"},
        {TextRules::singleByte, std::string(253, 'a') + accented, std::string(253, 'a') + "e\xCC"},
        {TextRules::singleByte, std::string(254, 'a') + "\xC3\xA9", std::string(254, 'a') + "\xC3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleanRedirectedLine(c.raw, c.rules), c.clean) << testing::PrintToString(c.raw);
    }
    (void)std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace mvgen
