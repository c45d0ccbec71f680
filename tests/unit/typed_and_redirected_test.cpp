// One text rule for every answer: the same bytes, typed at a terminal or
// read from redirected input, give the same answer under the locale's
// rules, and the form stores the same description.

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "console/editor/keys.hpp"
#include "console/editor/line_editor.hpp"
#include "console/editor/text.hpp"
#include "console/redirected.hpp"
#include "form/form_layout.hpp"
#include "form/form_lines.hpp"
#include "record/application_record.hpp"
#include "tests/unit/typical_record.hpp"

namespace mvgen {
namespace {

// The answer the keys give: each byte as the terminal sends it, then Enter.
std::string typed(const std::string& bytes, TextRules rules) {
    KeyDecoder decoder{rules};
    LineEditor editor{rules};
    std::vector<KeyPress> keys;
    for (const char byte : bytes + "\r")
        feedKeyByte(decoder, static_cast<unsigned char>(byte), keys);
    for (const KeyPress& key : keys) {
        if (applyKey(editor, key).outcome == EditOutcome::lineEnded) return editor.text;
    }
    ADD_FAILURE() << "no Enter";
    return editor.text;
}

// The answer the same bytes give as a line of redirected input.
std::string redirected(const std::string& bytes, TextRules rules) {
    RedirectedInput input{rules};
    addRedirectedBytes(input, bytes + "\n");
    std::string line;
    EXPECT_EQ(takeRedirectedLine(input, true, line), TakeStatus::taken);
    return line;
}

// The description the form stores for this answer.
std::string stored(const std::string& answer, TextRules rules) {
    ApplicationRecord record = fixtures::typicalApplicantRecord();
    record.description = answer;
    return formLines(record, rules)[descriptionLine - 1];
}

std::string times(int count, const std::string& text) {
    std::string repeated;
    for (int index = 0; index < count; ++index) repeated += text;
    return repeated;
}

struct Row {
    const char* rule;
    TextRules rules;
    std::string bytes;
    std::string answer;
    std::string description;  // as the form stores it
};

const std::string a254 = std::string(254, 'a');
const std::string eAcute = "\xC3\xA9";   // two bytes: one character in UTF-8, two in C
const std::string accent = "e\xCC\x81";  // e and a combining acute

TEST(TypedAndRedirected, EveryRuleGivesTheSameAnswerAndTheSameStoredBytes) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string sixtyAcutes = times(60, eAcute);
    const Row rows[] = {
        // The 255-byte cap: a byte is a character under C, so the 255th
        // byte fits; in UTF-8 the two-byte character does not.
        {"cap, C", TextRules::singleByte, a254 + eAcute, a254 + "\xC3",
         (a254 + "\xC3").substr(0, 55)},
        {"cap, UTF-8", TextRules::utf8Cells, a254 + eAcute, a254, a254.substr(0, 55)},
        {"cap, UTF-8, room for it", TextRules::utf8Cells, a254.substr(1) + eAcute,
         a254.substr(1) + eAcute, a254.substr(0, 55)},
        // The accent no longer fits: the letter typed before it stays.
        {"cap, letter and accent", TextRules::utf8Cells, a254.substr(1) + accent,
         a254.substr(1) + "e", a254.substr(0, 55)},
        // A character refused at the cap, and a shorter one after it that fits.
        {"cap, a shorter one after", TextRules::utf8Cells, a254.substr(1) + "\xE2\x82\xAC" + "b",
         a254.substr(1) + "b", a254.substr(0, 55)},
        {"cap, long line", TextRules::singleByte, std::string(300, 'a'), std::string(255, 'a'),
         std::string(55, 'a')},
        // Tab: blanks to the next multiple of 8 characters.
        {"Tab, C", TextRules::singleByte, eAcute + "\tx", eAcute + "      x", eAcute + "      x"},
        {"Tab, UTF-8", TextRules::utf8Cells, eAcute + "\tx", eAcute + "       x",
         eAcute + "       x"},
        {"Tab at the cap", TextRules::utf8Cells, a254 + "\t", a254 + " ", std::string(55, 'a')},
        // The form's cut at 55 characters: 55 bytes under C (the last
        // character's first byte), 55 whole characters in UTF-8.
        {"cut, C", TextRules::singleByte, sixtyAcutes, sixtyAcutes, sixtyAcutes.substr(0, 55)},
        {"cut, UTF-8", TextRules::utf8Cells, sixtyAcutes, sixtyAcutes, times(55, eAcute)},
        {"cut, letters and accents", TextRules::utf8Cells, times(60, accent), times(60, accent),
         times(55, accent)},
        // The stored bytes are the answer's bytes, whatever they are.
        {"bytes, C", TextRules::singleByte, "Caf\xE9 \xC3\xA9\xFF", "Caf\xE9 \xC3\xA9\xFF",
         "Caf\xE9 \xC3\xA9\xFF"},
        {"bytes, UTF-8", TextRules::utf8Cells, "Caf" + eAcute + " \xE2\x82\xAC",
         "Caf" + eAcute + " \xE2\x82\xAC", "Caf" + eAcute + " \xE2\x82\xAC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        const std::string typedAnswer = typed(row.bytes, row.rules);
        EXPECT_EQ(typedAnswer, row.answer);
        EXPECT_EQ(redirected(row.bytes, row.rules), row.answer);
        EXPECT_EQ(stored(typedAnswer, row.rules), row.description);
    }
    (void)std::setlocale(LC_CTYPE, saved.c_str());
}

}  // namespace
}  // namespace mvgen
