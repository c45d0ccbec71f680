#include <gtest/gtest.h>

#include <clocale>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_lines.hpp"
#include "record/application_record.hpp"
#include "tests/unit/typical_record.hpp"

namespace mvgen {
namespace {

ApplicationRecord applicantRecord() { return fixtures::typicalApplicantRecord(); }

TEST(FormLines, ApplicantFormMatchesTheReferenceForm) {
    EXPECT_EQ(formLines(applicantRecord(), TextRules::utf8Columns),
              fixtures::typicalApplicantFormLines());
}

TEST(FormLines, MembersAndVendorsGetOneMoreLine) {
    struct Case {
        const char* name;
        const char* currentMember;
        const char* vendorApplicant;
        const char* hubName;
        const char* vendorProduct;
        const char* formType;
        std::vector<std::string> extraLines;
    };
    // An empty hub or product still takes a line of its own: {""} expects 37 lines, the plain
    // applicant's {} expects 36. readForm holds a Member Update Application to 37 lines, so
    // dropping the empty one would make the form a faulty one.
    const std::vector<Case> cases{
        {"member", "Y", "", "Harbour Hub", "", "Member Update Application", {"Harbour Hub"}},
        {"member, empty hub", "Y", "", "", "", "Member Update Application", {""}},
        {"vendor", "N", "Y", "", "Chart Plotter, v2", "Vendor Application", {"Chart Plotter, v2"}},
        {"vendor, empty product", "N", "Y", "", "", "Vendor Application", {""}},
        {"applicant", "N", "N", "", "", "New Member Application", {}},
        // Never produced by the interview; the hub line comes first.
        {"member and vendor", "Y", "Y", "Hub", "Product", "Vendor Application", {"Hub", "Product"}},
    };
    const std::vector<std::string> common = fixtures::typicalApplicantFormLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationRecord record = applicantRecord();
        record.currentMember = c.currentMember;
        record.vendorApplicant = c.vendorApplicant;
        record.hubName = c.hubName;
        record.vendorProduct = c.vendorProduct;

        std::vector<std::string> expected = common;
        expected[6] = c.formType;
        expected.insert(expected.end(), c.extraLines.begin(), c.extraLines.end());
        EXPECT_EQ(formLines(record, TextRules::utf8Columns), expected);
    }
}

TEST(FormLines, PrefixLineFollowsThePrefixAnswerBeforeTheTrademark) {
    struct Case {
        const char* thePrefix;
        const char* trademarked;
        const char* marker;
    };
    // An empty prefix answer counts like N, so the trademark decides. With neither, the marker is
    // one blank and not an empty line, which readForm would refuse.
    const Case cases[]{
        {"Y", "N", "The"},
        // A prefix answer kept from an earlier pass of the board section.
        {"Y", "Y", "The"},
        {"", "Y", "tm"},
        {"N", "Y", "tm"},
        {"N", "N", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("prefix '") + c.thePrefix + "', trademark '" + c.trademarked +
                     "'");
        ApplicationRecord record = applicantRecord();
        record.thePrefix = c.thePrefix;
        record.trademarked = c.trademarked;
        EXPECT_EQ(formLines(record, TextRules::utf8Columns).at(15), c.marker);
    }
}

TEST(FormLines, DescriptionKeepsAtMost55CharactersAndNeverSplitsOne) {
    const std::string x54(54, 'x');
    const std::string x55(55, 'x');
    struct Case {
        const char* name;
        std::string description;
        std::string written;
        TextRules rules = TextRules::utf8Columns;  // as without a terminal
    };
    const std::string accented = x54 + "e\xCC\x81";  // e and a combining acute accent
    // In the truncated sequence, E2 82 needs a third byte but meets z. E2 is then the 55th
    // character by itself and 82 the 56th, so the cut falls between them. In the single-byte row,
    // 30 bytes of E9 leave room for 25 of the 54 x's.
    const std::vector<Case> cases{
        {"empty", "", ""},
        {"55 characters", x55, x55},
        {"56 characters", x55 + "y", x55},
        {"blanks count, no trimming", " " + x54 + "  ", " " + x54},
        {"two-byte character as the 55th", x54 + "\xC3\xA9" + "z", x54 + "\xC3\xA9"},
        {"two-byte character as the 56th", x55 + "\xC3\xA9", x55},
        {"three-byte character as the 55th", x54 + "\xE2\x82\xAC" + "z", x54 + "\xE2\x82\xAC"},
        {"four-byte character as the 55th", x54 + "\xF0\x9F\x93\xBB", x54 + "\xF0\x9F\x93\xBB"},
        // A broken sequence is a run of single-byte characters.
        {"truncated sequence", x54 + "\xE2\x82" + "z", x54 + "\xE2"},
        {"stray continuation bytes", std::string(60, '\x80'), std::string(55, '\x80')},
        // Typed in a UTF-8 locale, the accent stays with its letter; without
        // a terminal it is a character of its own.
        {"combining accent after the 55th, UTF-8 locale", accented + "z", accented,
         TextRules::utf8Cells},
        {"combining accent after the 55th, no terminal", accented + "z", x54 + "e"},
        {"single-byte locale: bytes", std::string(30, '\xE9') + x54,
         std::string(30, '\xE9') + std::string(25, 'x'), TextRules::singleByte},
    };
    // The C library's widths say which characters combine.
    const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
    // setlocale may reuse the storage its result points to, so the old name is copied into a
    // string before this call. The locale belongs to the whole process; left changed, it would
    // reach tests that run later.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationRecord record = applicantRecord();
        record.description = c.description;
        EXPECT_EQ(formLines(record, c.rules).at(35), c.written);
    }
    (void)std::setlocale(LC_CTYPE, savedLocale.c_str());
}

// The writer neither trims, quotes nor shortens: blanks, commas and quotation marks go out as they
// are, and YES does not become Y. An empty answer keeps its line, so the lines after it hold their
// places; an empty capability answer leaves the key and its blank, as in "300: ".
TEST(FormLines, ValuesAreWrittenAsStored) {
    ApplicationRecord record = applicantRecord();
    record.coSysopName = "";
    record.sysopName = " sam, \"the\" sample ";
    record.supportsHst = "YES";
    record.supportsHayesV = "N";
    record.supports9600 = "N";
    record.supports300 = "";
    // Never asked without a 9600 baud modem.
    record.supportsV32 = "";
    record.supportsV32bis = "";
    record.softwareName = "";
    const std::vector<std::string> lines = formLines(record, TextRules::utf8Columns);
    EXPECT_EQ(lines.at(7), " sam, \"the\" sample ");
    EXPECT_EQ(lines.at(8), "");
    EXPECT_EQ(lines.at(21), "");
    EXPECT_EQ(lines.at(23), "HST: YES");
    EXPECT_EQ(lines.at(25), "HV: N");
    EXPECT_EQ(lines.at(27), "300: ");
    EXPECT_EQ(lines.at(30), "9600: N");
    EXPECT_EQ(lines.at(31), "V.32: ");
    EXPECT_EQ(lines.at(32), "V.32B: ");
}

}  // namespace
}  // namespace mvgen
