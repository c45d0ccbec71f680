// Answer items (promptAnswer), numbers (promptNumber) and foldUpper:
// how a typed line becomes one answer item or one number.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <string_view>

#include "console/answers.hpp"
#include "console/editor/text.hpp"

namespace mvgen {
namespace {

std::string verdictName(LineVerdict verdict) {
    switch (verdict) {
    case LineVerdict::accepted: return "accepted";
    case LineVerdict::redo: return "redo";
    case LineVerdict::overflow: return "overflow";
    }
    return "?";
}

struct ItemCase {
    std::string_view line;
    LineVerdict verdict;
    std::string_view item;  // when accepted
};

constexpr ItemCase itemCases[] = {
    // The cases that matter most at the yes/no prompts.
    {"y", LineVerdict::accepted, "y"},
    {"  y  ", LineVerdict::accepted, "y"},
    {"\"y\"", LineVerdict::accepted, "y"},
    {"\" y \"", LineVerdict::accepted, " y "},
    {"a\"b", LineVerdict::accepted, "a\"b"},
    {"y,n", LineVerdict::redo, ""},
    {"\"y\" n", LineVerdict::redo, ""},
    {"", LineVerdict::accepted, ""},
    // Blanks.
    {"   ", LineVerdict::accepted, ""},
    {"Sam Sample", LineVerdict::accepted, "Sam Sample"},
    {"  Sam  Sample  ", LineVerdict::accepted, "Sam  Sample"},
    // Quotes.
    {"  \"y\"  ", LineVerdict::accepted, "y"},  // blanks around the quotes
    {"\"\"", LineVerdict::accepted, ""},        // empty quoted item
    {"\"y", LineVerdict::accepted, "y"},        // no closing quote: to the end
    {"\" y  ", LineVerdict::accepted, " y  "},  // ... blanks kept
    {"\"a,b\"", LineVerdict::accepted, "a,b"},  // comma inside quotes
    {"\"a,b", LineVerdict::accepted, "a,b"},    // ... even unclosed
    {"\"y\",n", LineVerdict::redo, ""},         // second item after quotes
    {"\"y\"n", LineVerdict::redo, ""},          // text right behind quotes
    {"\"y\"\"", LineVerdict::redo, ""},         // a third quote
    {"y\"", LineVerdict::accepted, "y\""},      // quote not first: ordinary
    {"a \"b\"", LineVerdict::accepted, "a \"b\""},
    // Commas.
    {",", LineVerdict::redo, ""},
    {"y,", LineVerdict::redo, ""},
    {",y", LineVerdict::redo, ""},
    {"  ,  ", LineVerdict::redo, ""},
    {"a\"b,c", LineVerdict::redo, ""},
    // Other characters are ordinary.
    {"caf\xC3\xA9", LineVerdict::accepted, "caf\xC3\xA9"},
    {"1.5", LineVerdict::accepted, "1.5"},
};

TEST(ParseAnswerItem, Table) {
    for (const ItemCase& c : itemCases) {
        SCOPED_TRACE(std::string("line [") + std::string(c.line) + "]");
        const AnswerItem answer = parseAnswerItem(c.line);
        EXPECT_EQ(verdictName(answer.verdict), verdictName(c.verdict));
        if (c.verdict == LineVerdict::accepted) {
            EXPECT_EQ(answer.item, c.item);
        }
    }
}

struct NumberCase {
    std::string_view line;
    LineVerdict verdict;
    float value;  // when accepted, compared exactly
};

constexpr NumberCase numberCases[] = {
    // The cases that matter most at the menu prompts.
    {"3", LineVerdict::accepted, 3.0F},
    {"  3  ", LineVerdict::accepted, 3.0F},
    {"3.0", LineVerdict::accepted, 3.0F},
    {"+3", LineVerdict::accepted, 3.0F},
    {"3E0", LineVerdict::accepted, 3.0F},
    {"2.5", LineVerdict::accepted, 2.5F},
    {"", LineVerdict::accepted, 0.0F},
    {"3x", LineVerdict::redo, 0.0F},
    {"x", LineVerdict::redo, 0.0F},
    {"3,4", LineVerdict::redo, 0.0F},
    {"2.0000001", LineVerdict::accepted, 2.0F},
    {"1E400", LineVerdict::overflow, 0.0F},
    // Blanks.
    {"     ", LineVerdict::accepted, 0.0F},
    {"1 2", LineVerdict::accepted, 12.0F},
    {" 1 2 . 5 ", LineVerdict::accepted, 12.5F},
    {"- 3", LineVerdict::accepted, -3.0F},
    {"3 E 1", LineVerdict::accepted, 30.0F},
    // Signs, points and exponents.
    {"-3", LineVerdict::accepted, -3.0F},
    {"-2.5", LineVerdict::accepted, -2.5F},
    {".5", LineVerdict::accepted, 0.5F},
    {"5.", LineVerdict::accepted, 5.0F},
    {"007", LineVerdict::accepted, 7.0F},
    {"3e0", LineVerdict::accepted, 3.0F},
    {"1D2", LineVerdict::accepted, 100.0F},
    {"1d2", LineVerdict::accepted, 100.0F},
    {"1E+2", LineVerdict::accepted, 100.0F},
    {"25E-1", LineVerdict::accepted, 2.5F},
    {"3E", LineVerdict::accepted, 3.0F},  // a mark without digits: exponent 0
    {"3E+", LineVerdict::accepted, 3.0F},
    {"1E-400", LineVerdict::accepted, 0.0F},  // underflow is no overflow
    {"+", LineVerdict::redo, 0.0F},
    {"-", LineVerdict::redo, 0.0F},
    {".", LineVerdict::redo, 0.0F},
    {"E2", LineVerdict::redo, 0.0F},
    {"++3", LineVerdict::redo, 0.0F},
    {"3-", LineVerdict::redo, 0.0F},
    {"3.5.1", LineVerdict::redo, 0.0F},
    {"3E2E1", LineVerdict::redo, 0.0F},
    {"3E1.5", LineVerdict::redo, 0.0F},
    {"3 4,", LineVerdict::redo, 0.0F},
    {",3", LineVerdict::redo, 0.0F},
    {"\"3\"", LineVerdict::redo, 0.0F},
    // Ranges: single precision, and beyond double precision.
    {"1E39", LineVerdict::overflow, 0.0F},
    {"-1E39", LineVerdict::overflow, 0.0F},
    {"1E38", LineVerdict::accepted, 1E38F},
    {"3.4E38", LineVerdict::accepted, 3.4E38F},
    {"1E308", LineVerdict::overflow, 0.0F},
    {"-1E400", LineVerdict::overflow, 0.0F},
    {"1D400", LineVerdict::overflow, 0.0F},
    {"1E99999999999999999999", LineVerdict::overflow, 0.0F},
    {"1E400x", LineVerdict::redo, 0.0F},  // malformed first
    // Hexadecimal and octal.
    {"&H10", LineVerdict::accepted, 16.0F},
    {"&h1f", LineVerdict::accepted, 31.0F},
    {"&HFF", LineVerdict::accepted, 255.0F},
    {"&O17", LineVerdict::accepted, 15.0F},
    {"&o17", LineVerdict::accepted, 15.0F},
    {"&17", LineVerdict::accepted, 15.0F},
    {" & H 1 0 ", LineVerdict::accepted, 16.0F},
    {"&H", LineVerdict::redo, 0.0F},
    {"&O", LineVerdict::redo, 0.0F},
    {"&", LineVerdict::redo, 0.0F},
    {"&8", LineVerdict::redo, 0.0F},
    {"&O8", LineVerdict::redo, 0.0F},
    {"&HG", LineVerdict::redo, 0.0F},
    {"&H1.5", LineVerdict::redo, 0.0F},
    {"&H10&", LineVerdict::accepted, 16.0F},
    // Type marks.
    {"3!", LineVerdict::accepted, 3.0F},
    {"3#", LineVerdict::accepted, 3.0F},
    {"3%", LineVerdict::accepted, 3.0F},
    {"3&", LineVerdict::accepted, 3.0F},
    {"2.5# ", LineVerdict::accepted, 2.5F},
    {"3!!", LineVerdict::redo, 0.0F},
    {"3!4", LineVerdict::redo, 0.0F},
    {"!", LineVerdict::redo, 0.0F},
};

TEST(ParseNumber, Table) {
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(std::string("line [") + std::string(c.line) + "]");
        const NumberAnswer answer = parseNumber(c.line);
        EXPECT_EQ(verdictName(answer.verdict), verdictName(c.verdict));
        if (c.verdict == LineVerdict::accepted) {
            EXPECT_EQ(answer.value, c.value);
        }
    }
}

TEST(ParseNumber, RoundsToSinglePrecision) {
    // 0.1 has no exact binary form: the result is the float nearest to it.
    EXPECT_EQ(parseNumber("0.1").value, 0.1F);
    EXPECT_EQ(parseNumber("16777217").value, 16777216.0F);
    // The largest float is held; a little more than it is not.
    EXPECT_EQ(parseNumber("3.4028234E38").verdict, LineVerdict::accepted);
    EXPECT_EQ(parseNumber("3.4028234E38").value, FLT_MAX);
    EXPECT_EQ(parseNumber("3.41E38").verdict, LineVerdict::overflow);
    // Within half a unit above the largest value a number still rounds to it.
    EXPECT_EQ(parseNumber("3.4028235E38").value, FLT_MAX);
    EXPECT_EQ(parseNumber("-3.4028235E38").value, -FLT_MAX);
    EXPECT_EQ(parseNumber("3.4028236E38").verdict, LineVerdict::overflow);
}

TEST(ParseNumber, LongHexadecimalOverflows) {
    const std::string many = "&H" + std::string(200, 'F');
    EXPECT_EQ(parseNumber(many).verdict, LineVerdict::overflow);
}

TEST(ParseNumber, LongLinesOfDigits) {
    // 255 digits: far beyond single precision.
    EXPECT_EQ(parseNumber(std::string(255, '9')).verdict, LineVerdict::overflow);
    // Zeros in front do not count.
    EXPECT_EQ(parseNumber(std::string(250, '0') + "42").value, 42.0F);
}

TEST(FoldUpper, LettersOnly) {
    EXPECT_EQ(foldUpper(""), "");
    EXPECT_EQ(foldUpper("y"), "Y");
    EXPECT_EQ(foldUpper("abcxyz"), "ABCXYZ");
    EXPECT_EQ(foldUpper("ABC"), "ABC");
    EXPECT_EQ(foldUpper("a1 b,\"c\"@[`{"), "A1 B,\"C\"@[`{");
}

TEST(FoldUpper, BytesAbove127Unchanged) {
    // é and ß in UTF-8, Latin-1 é, and every byte from 0x80 to 0xFF.
    EXPECT_EQ(foldUpper("caf\xC3\xA9"), "CAF\xC3\xA9");
    EXPECT_EQ(foldUpper("stra\xC3\x9F"
                        "e"),
              "STRA\xC3\x9F"
              "E");
    EXPECT_EQ(foldUpper("\xE9t\xE9"), "\xE9T\xE9");
    std::string high;
    for (int byte = 0x80; byte <= 0xFF; ++byte) high += static_cast<char>(byte);
    EXPECT_EQ(foldUpper(high), high);
}

TEST(FoldUpper, EveryByte) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string expected(
            1, static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte));
        EXPECT_EQ(foldUpper(one), expected) << "byte " << byte;
    }
}

}  // namespace
}  // namespace mvgen
