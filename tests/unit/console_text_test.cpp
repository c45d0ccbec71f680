// Characters and cells of answer text by the locale's rules: wide and
// combining characters in a UTF-8 locale, every byte a character in a
// single-byte one, and the form's cut that keeps a character whole.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor/text.hpp"

namespace mvgen {
namespace {

// The test's locale for the C library's mbrtowc and wcwidth.
class InLocale {
public:
    explicit InLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
        EXPECT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
    }
    ~InLocale() { (void)std::setlocale(LC_CTYPE, saved_.c_str()); }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;

private:
    std::string saved_;
};

struct Split {
    std::string text;
    std::vector<std::string> characters;
    std::vector<int> cells;
    std::vector<bool> shownAsIs;
};

void expectSplit(TextRules rules, const Split& c) {
    std::vector<std::string> characters;
    std::vector<int> cells;
    std::vector<bool> shown;
    for (std::size_t offset = 0; offset < c.text.size();) {
        const CharacterCells character = characterAt(rules, c.text, offset);
        characters.push_back(c.text.substr(offset, character.length));
        cells.push_back(character.cells);
        shown.push_back(character.shownAsIs);
        offset += character.length;
    }
    EXPECT_EQ(characters, c.characters) << testing::PrintToString(c.text);
    EXPECT_EQ(cells, c.cells) << testing::PrintToString(c.text);
    EXPECT_EQ(shown, c.shownAsIs) << testing::PrintToString(c.text);
}

TEST(TextCells, Utf8Locale) {
    const InLocale utf8("C.UTF-8");
    const Split cases[] = {
        // Wide characters take two cells.
        {"\xE5\xB1\xB1\xE7\x94\xB0X",
         {"\xE5\xB1\xB1", "\xE7\x94\xB0", "X"},
         {2, 2, 1},
         {true, true, true}},
        // A combining acute travels with its base, ASCII or not.
        {"e\xCC\x81s\xC3\xA9\xCC\x81",
         {"e\xCC\x81", "s", "\xC3\xA9\xCC\x81"},
         {1, 1, 1},
         {true, true, true}},
        // A combining character with nothing before it, a stray byte and a
        // C1 control stand as U+FFFD in one cell each.
        {"\xCC\x81\xE9\xC2\x9B",
         {"\xCC\x81", "\xE9", "\xC2\x9B"},
         {1, 1, 1},
         {false, false, false}},
    };
    for (const Split& c : cases) expectSplit(TextRules::utf8Cells, c);
    EXPECT_EQ(cellCount(TextRules::utf8Cells, "\xE5\xB1\xB1"
                                              "a"
                                              "e\xCC\x81"),
              4U);
    EXPECT_TRUE(joinsPreviousCharacter(TextRules::utf8Cells, "\xCC\x81"));
    EXPECT_FALSE(joinsPreviousCharacter(TextRules::utf8Cells, "e"));
}

// UTF-8 is read as UTF-8; every other character set, multi-byte ones too,
// one byte a character.
TEST(TextCells, RulesOfTheLocalesCharacterSet) {
    EXPECT_EQ(textRulesOfCodeset("UTF-8"), TextRules::utf8Cells);
    for (const char* codeset : {"ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "EUC-JP", "BIG5"}) {
        EXPECT_EQ(textRulesOfCodeset(codeset), TextRules::singleByte) << codeset;
    }
}

TEST(TextCells, SingleByteLocale) {
    const InLocale c("C");
    expectSplit(TextRules::singleByte, {"Jos\xE9\xC3\xA9",
                                        {"J", "o", "s", "\xE9", "\xC3", "\xA9"},
                                        {1, 1, 1, 1, 1, 1},
                                        {true, true, true, true, true, true}});
}

// The description's cut at 55 characters keeps a character whole with its
// combining characters, and counts a byte as a character in a single-byte
// locale.
TEST(TextCells, CutNeverSeparatesACharacter) {
    const InLocale utf8("C.UTF-8");
    const std::string text = std::string(54, 'x') + "e\xCC\x81" + "tail";
    EXPECT_EQ(firstCharacters(TextRules::utf8Cells, text, 55), std::string(54, 'x') + "e\xCC\x81");
    EXPECT_EQ(firstCharacters(TextRules::singleByte, text, 55), std::string(54, 'x') + "e");
    EXPECT_EQ(firstCharacters(TextRules::utf8Columns, text, 55), std::string(54, 'x') + "e");
}

}  // namespace
}  // namespace mvgen
