/*
 * Checks readForm, which turns a form's bytes back into a record, with a list of problems and at
 * times a note. Round trips go from a record through formLines and formBytes to readForm, then
 * write the record that was read and compare the two forms. Damage tests take the typical
 * applicant's lines, spoil them and check the line, fault and message reported. Problem lines
 * count from 1, list indices from 0. One test needs a UTF-8 LC_CTYPE locale, which is
 * process-wide, and puts the old one back at its end.
 */
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/editor/text.hpp"
#include "form/form_layout.hpp"
#include "form/form_lines.hpp"
#include "form/form_reader.hpp"
#include "record/application_record.hpp"
#include "record/derivation_rules.hpp"
#include "tests/unit/typical_record.hpp"

namespace mvgen {
namespace {

using fixtures::typicalApplicantRecord;
using fixtures::typicalMemberRecord;

// The form's lines as a run without a terminal writes them.
std::vector<std::string> writtenLines(const ApplicationRecord& record) {
    // Written by columns but read back by cells in the round trips: an accent that the reader
    // joins to its letter makes its count smaller, never larger, so a description cut to 55 here
    // stays within the reader's limit.
    return formLines(record, TextRules::utf8Columns);
}

// The last line gets its CR LF too; readForm reports noLineEnd without it. An empty answer becomes
// a bare CR LF and so keeps its place.
std::string formBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

std::string formBytes(const ApplicationRecord& record) { return formBytes(writtenLines(record)); }

std::string problemList(const FormReading& reading) {
    std::string text;
    for (const FormProblem& problem : reading.problems) {
        text += std::to_string(problem.line) + ": " + problem.message + "\n";
    }
    return text;
}

// Reads back what the writer wrote: no problem, and the same form again.
void expectRoundTrip(const ApplicationRecord& record) {
    const FormReading reading = readForm(formBytes(record), TextRules::utf8Cells);
    ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
    // The forms are compared, not the records: a description over 55 characters comes back cut,
    // and a trademark and prefix that are both Y come back as N and Y, yet the form written again
    // is the same.
    EXPECT_EQ(writtenLines(reading.record), writtenLines(record));
}

TEST(FormReader, EveryAwkwardAnswerComesBackInEveryPlace) {
    const std::string euro = "\xE2\x82\xAC";
    // Whole characters up to the answer limit of 255 bytes: 85 signs of three bytes fill it
    // exactly, and one more would make 258.
    std::string euros;
    while (euros.size() + euro.size() <= 255) euros += euro;
    // Several answers look like parts of the form itself: a key with its value, a prefix marker, a
    // lone blank. On a free line the reader has to go by the line's place and not by its text.
    const std::vector<std::string> answers{
        "",
        std::string(255, 'x'),
        euros,  // 255 bytes of three-byte characters
        std::string("Jos\xC3\xA9 Garc\xC3\xAD") + "a",
        "  blanks at both ends  ",
        "Sample, \"Sam\" & Co.",
        "\"quoted\"",
        "YES",
        "NO",
        "Y",
        "N",
        "HST: Y",
        "The",
        " ",
    };
    // Pointers to members of the record, so one loop can put an answer into each field in turn. In
    // the description the long answers are cut by the writer: of 85 euro signs, 55 reach the
    // reader.
    std::vector<AnswerField> freeFields(personalLines.begin(), personalLines.end());
    freeFields.insert(freeFields.end(), boardLines.begin(), boardLines.end());
    freeFields.push_back(&ApplicationRecord::description);

    for (const std::string& answer : answers) {
        SCOPED_TRACE("answer \"" + answer + "\"");
        for (const AnswerField field : freeFields) {
            ApplicationRecord record = typicalApplicantRecord();
            record.*field = answer;
            expectRoundTrip(record);
        }
        // Capability answers are stored folded; 9600 follows the families.
        for (const CapabilityLine& capability : capabilityLines) {
            ApplicationRecord record = typicalApplicantRecord();
            record.*capability.field = foldUpper(answer);
            // Worked out after the answer is stored, because a family that has just become Y, or
            // stopped being Y, can change what the 9600 line must say. readForm reports a line
            // that disagrees with its families.
            record.supports9600 = nineSixtyAnswer(record);
            expectRoundTrip(record);
        }
        // The hub and the product go on a line after the description that a plain applicant's form
        // lacks, so they need a member's and a vendor's record.
        ApplicationRecord member = typicalMemberRecord();
        member.hubName = answer;
        expectRoundTrip(member);
        ApplicationRecord vendor = typicalApplicantRecord();
        vendor.vendorApplicant = "Y";
        vendor.vendorProduct = answer;
        expectRoundTrip(vendor);
    }
}

TEST(FormReader, IndirectAnswersComeBackThroughTheFormsRules) {
    struct FormKind {
        const char* currentMember;
        const char* vendorApplicant;
        const char* fileName;
    };
    struct Prefix {
        const char* trademarked;
        const char* thePrefix;
        // The answers a single pass of the board section gives that marker.
        const char* readTrademarked;
        const char* readPrefix;
    };
    const FormKind kinds[]{
        {"N", "N", "APPLY.FRM"}, {"Y", "", "UPDATE.FRM"}, {"N", "Y", "APPLY.FRM"}};
    const Prefix prefixes[]{
        {"N", "Y", "N", "Y"},
        {"Y", "", "Y", ""},
        {"N", "N", "N", "N"},
        // A prefix answer kept from an earlier pass writes "The" as well.
        {"Y", "Y", "N", "Y"},
    };
    for (const FormKind& kind : kinds) {
        for (const Prefix& prefix : prefixes) {
            ApplicationRecord record = typicalApplicantRecord();
            record.currentMember = kind.currentMember;
            record.vendorApplicant = kind.vendorApplicant;
            record.trademarked = prefix.trademarked;
            record.thePrefix = prefix.thePrefix;
            SCOPED_TRACE(std::string(kind.fileName) + " vendor '" + kind.vendorApplicant +
                         "', trademark '" + prefix.trademarked + "', prefix '" + prefix.thePrefix +
                         "'");
            const FormReading reading = readForm(formBytes(record), TextRules::utf8Cells);
            ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
            EXPECT_EQ(reading.record.currentMember, kind.currentMember);
            EXPECT_EQ(reading.record.vendorApplicant, kind.vendorApplicant);
            EXPECT_EQ(reading.record.formFileName, kind.fileName);
            EXPECT_EQ(reading.record.trademarked, prefix.readTrademarked);
            EXPECT_EQ(reading.record.thePrefix, prefix.readPrefix);
            EXPECT_EQ(writtenLines(reading.record), writtenLines(record));
        }
    }
    // Menu names give back their numbers; a name of no choice gives none.
    struct Menu {
        std::size_t line;
        const char* name;
        float choice;
        float ApplicationRecord::*field;
    };
    // Names are matched with their case: "Wildcat!" is choice 2, "wildcat!" is none. A choice of 0
    // is no problem to readForm, so the checks below expect an empty problem list for these rows
    // too.
    const Menu menus[]{
        {22, "PCBoard", 1, &ApplicationRecord::softwareChoice},
        {22, "Wildcat!", 2, &ApplicationRecord::softwareChoice},
        {22, "RemoteAccess", 3, &ApplicationRecord::softwareChoice},
        {22, "All others", 0, &ApplicationRecord::softwareChoice},
        {22, "wildcat!", 0, &ApplicationRecord::softwareChoice},
        {22, "", 0, &ApplicationRecord::softwareChoice},
        {23, "Less than 6 months", 0, &ApplicationRecord::operationChoice},
        {23, "6 months to 1 year", 2, &ApplicationRecord::operationChoice},
        {23, "1 to 2 years", 3, &ApplicationRecord::operationChoice},
        {23, "2 to 3 years", 4, &ApplicationRecord::operationChoice},
        {23, "3 to 4 years", 5, &ApplicationRecord::operationChoice},
        {23, "4 to 5 years", 6, &ApplicationRecord::operationChoice},
        {23, "More than 5 years", 7, &ApplicationRecord::operationChoice},
        {23, "", 0, &ApplicationRecord::operationChoice},
    };
    for (const Menu& menu : menus) {
        SCOPED_TRACE(std::string("line ") + std::to_string(menu.line) + " \"" + menu.name + "\"");
        std::vector<std::string> lines = fixtures::typicalApplicantFormLines();
        lines.at(menu.line - 1) = menu.name;
        const FormReading reading = readForm(formBytes(lines), TextRules::utf8Cells);
        ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
        EXPECT_EQ(reading.record.*menu.field, menu.choice);
    }
}

// Lines 24 to 27 and 31 of a fixed form: "9600: " must say Y exactly when one
// of the four families before it is Y.
TEST(FormReader, NineSixtyFollowsEachModemFamilyAlone) {
    struct Case {
        std::array<const char*, 4> families;
        const char* nineSixty;
        const char* problem;  // none when null
    };
    constexpr const char* familyYes =
        "the line is \"9600: N\"; it should be \"9600: Y\", since a 9600 baud modem family is Y";
    constexpr const char* familyNone =
        "the line is \"9600: Y\"; it should be \"9600: N\", since no 9600 baud modem family is Y";
    // Each family is Y by itself in one row of the first two groups, so a rule that forgot a
    // family would fail twice: on the row that takes "9600: Y" and on the one that must refuse
    // "9600: N".
    const Case cases[]{
        {{"HST: Y", "HU: N", "HV: N", "OT: N"}, "9600: Y", nullptr},
        {{"HST: N", "HU: Y", "HV: N", "OT: N"}, "9600: Y", nullptr},
        {{"HST: N", "HU: N", "HV: Y", "OT: N"}, "9600: Y", nullptr},
        {{"HST: N", "HU: N", "HV: N", "OT: Y"}, "9600: Y", nullptr},
        {{"HST: Y", "HU: N", "HV: N", "OT: N"}, "9600: N", familyYes},
        {{"HST: N", "HU: Y", "HV: N", "OT: N"}, "9600: N", familyYes},
        {{"HST: N", "HU: N", "HV: Y", "OT: N"}, "9600: N", familyYes},
        {{"HST: N", "HU: N", "HV: N", "OT: Y"}, "9600: N", familyYes},
        {{"HST: N", "HU: N", "HV: N", "OT: N"}, "9600: N", nullptr},
        {{"HST: N", "HU: N", "HV: N", "OT: N"}, "9600: Y", familyNone},
        // Only an exact "Y" counts.
        {{"HST: YES", "HU: y", "HV: ", "OT: N"}, "9600: N", nullptr},
        {{"HST: YES", "HU: y", "HV: ", "OT: N"}, "9600: Y", familyNone},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = fixtures::typicalApplicantFormLines();
        std::string shown;
        for (std::size_t index = 0; index < c.families.size(); ++index) {
            lines.at(23 + index) = c.families[index];
            shown += std::string(c.families[index]) + ", ";
        }
        lines.at(30) = c.nineSixty;
        SCOPED_TRACE(shown + c.nineSixty);
        const FormReading reading = readForm(formBytes(lines), TextRules::utf8Cells);
        if (c.problem == nullptr) {
            EXPECT_TRUE(reading.problems.empty()) << problemList(reading);
            continue;
        }
        // Leaves the test when the count is wrong, so problems[0] below is not read from an empty
        // list.
        ASSERT_EQ(reading.problems.size(), 1u) << problemList(reading);
        EXPECT_EQ(reading.problems[0].line, 31u);
        EXPECT_EQ(reading.problems[0].fault, FormFault::nineSixtyAnswer);
        EXPECT_EQ(reading.problems[0].message, c.problem);
    }
}

TEST(FormReader, EachDamageGivesOneProblemAtItsLine) {
    using Lines = std::vector<std::string>;
    const Lines goodLines = fixtures::typicalApplicantFormLines();
    const std::string good = formBytes(goodLines);
    // Takes the line number as a problem reports it, from 1, and works on a copy, so the damage of
    // one case does not reach the next.
    auto edited = [&](std::size_t number, const std::string& text) {
        Lines lines = goodLines;
        lines.at(number - 1) = text;
        return formBytes(lines);
    };
    auto member = [&](Lines lines) {
        lines.at(6) = "Member Update Application";
        return lines;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t line;
        FormFault fault;
        std::string message;
        TextRules rules = TextRules::utf8Cells;
    };
    const std::string lfOnly = [&] {
        std::string bytes = good;
        const std::size_t at = bytes.find("Lakeview\r\n");
        return bytes.replace(at, 10, "Lakeview\n");
    }();
    const std::string everyLineLfOnly = [&] {
        std::string bytes;
        for (const std::string& line : goodLines) bytes += line + "\n";
        return bytes;
    }();
    const std::vector<Case> cases{
        {"empty file", "", 1, FormFault::notAForm, "the file is empty: not a form"},
        {"another first line", edited(1, "*****"), 1, FormFault::notAForm,
         "not a form: the first line is not the header's line of 52 asterisks"},
        {"random bytes", std::string("\x7f\x45\x4c\x46\x02\x01\x01\n\x00\xff\r\n", 12), 1,
         FormFault::notAForm,
         "not a form: the first line is not the header's line of 52 asterisks"},
        {"edited header", edited(3, "* If you need to revise your answers, rerun     *"), 3,
         FormFault::headerLine,
         "not the form's header line \"* If you need to revise your answers, please rerun *\""},
        {"LF without CR", lfOnly, 11, FormFault::lineFeedWithoutCr,
         "the line ends in LF without CR"},
        {"LF without CR after every line", everyLineLfOnly, 1, FormFault::lineFeedWithoutCr,
         "every line ends in LF without CR; a form's lines end in CR LF"},
        {"no CR LF at the end", good.substr(0, good.size() - 2), 36, FormFault::noLineEnd,
         "no CR LF after the form's last line"},
        {"an end-of-file byte after the last line", good + "\x1a", 37, FormFault::tooManyLines,
         "a New Member Application ends after 36 lines; this line is one too many"},
        {"cut in the middle", good.substr(0, good.find("(555) 555-0142") + 5), 20,
         FormFault::tooFewLines,
         "the form ends in the middle of this line; a New Member Application has 36 lines"},
        {"cut before the form type", good.substr(0, good.find("New Member")), 6,
         FormFault::tooFewLines, "the form ends before its form type on line 7"},
        {"unknown form type", edited(7, "Old Member Application"), 7, FormFault::formType,
         "the form type is \"Vendor Application\", \"Member Update Application\" or \"New Member "
         "Application\", not \"Old Member Application\""},
        {"a member's form without its hub line", formBytes(member(goodLines)), 36,
         FormFault::tooFewLines,
         "the form ends after this line; a Member Update Application has 37 lines"},
        {"a new member's form with a 37th line", formBytes([&] {
             Lines lines = goodLines;
             lines.emplace_back("Harbour Hub");
             return lines;
         }()),
         37, FormFault::tooManyLines,
         "a New Member Application ends after 36 lines; this line is one too many"},
        {"prefix marker in lower case", edited(16, "the"), 16, FormFault::prefixMarker,
         "the prefix marker is \"The\", \"tm\" or one blank, not \"the\""},
        {"empty prefix marker", edited(16, ""), 16, FormFault::prefixMarker,
         "the prefix marker is \"The\", \"tm\" or one blank, not \"\""},
        {"capability key without its blank", edited(24, "HST:N"), 24, FormFault::capabilityKey,
         "the line starts with the key \"HST: \", not \"HST:N\""},
        {"capability lines swapped", edited(25, "HV: N"), 25, FormFault::capabilityKey,
         "the line starts with the key \"HU: \", not \"HV: \""},
        {"9600 against the modem families", edited(31, "9600: N"), 31, FormFault::nineSixtyAnswer,
         "the line is \"9600: N\"; it should be \"9600: Y\", since a 9600 baud modem family is Y"},
        {"description of 56 characters", edited(36, std::string(56, 'd')), 36,
         FormFault::descriptionLength, "a description of 56 characters; the form keeps at most 55"},
        {"answer of 256 bytes", edited(17, std::string(256, 'n')), 17, FormFault::answerLength,
         "an answer of 256 bytes; an answer holds at most 255"},
        {"tab in an answer", edited(8, "Sam\tSample"), 8, FormFault::controlByte,
         "control byte 0x09 at byte 4"},
        {"CR inside a line", edited(9, "Alex\rSample"), 9, FormFault::controlByte,
         "control byte 0x0D at byte 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormReading reading = readForm(c.bytes, c.rules);
        ASSERT_EQ(reading.problems.size(), 1u) << problemList(reading);
        EXPECT_EQ(reading.problems[0].line, c.line);
        EXPECT_EQ(reading.problems[0].fault, c.fault);
        EXPECT_EQ(reading.problems[0].message, c.message);
    }
}

// Whatever the answers' bytes, the form the writer makes by some rules is
// read back by the same rules without a problem and gives the same form
// again; in a UTF-8 locale, a form that is no UTF-8 is single-byte text,
// noted where it stops being UTF-8.
TEST(FormReader, TheWritersFormIsReadBackByTheSameRules) {
    // The C library tells combining characters apart in a UTF-8 locale.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "e\xCC\x81";  // e and a combining acute
        return text;
    }();
    const std::string twoByte = [] {
        std::string text;
        for (int i = 0; i < 60; ++i) text += "\xC3\xA9";
        return text;
    }();
    struct Case {
        const char* name;
        TextRules rules;
        std::string sysopName;
        std::string description;
        std::size_t descriptionBytes;  // as written
        std::size_t noteLine;          // 0: no note
    };
    const Case cases[]{
        {"combining accents, single-byte", TextRules::singleByte, "Sam", accented, 55, 0},
        // 55 letters of three bytes with their accents, 55 of two bytes.
        {"combining accents, UTF-8", TextRules::utf8Cells, "Sam", accented, 165, 0},
        {"two-byte letters, UTF-8", TextRules::utf8Cells, "Sam", twoByte, 110, 0},
        {"Latin-1 description, UTF-8", TextRules::utf8Cells, "Sam", std::string(60, '\xE9'), 55,
         36},
        // One line that is no UTF-8 makes the whole form single-byte text:
        // the description is cut by bytes then.
        {"Latin-1 name, UTF-8", TextRules::utf8Cells, "Ren\xE9", twoByte, 55, 8},
        {"Latin-1, single-byte", TextRules::singleByte, "Ren\xE9", std::string(60, '\xE9'), 55, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationRecord record = typicalApplicantRecord();
        record.sysopName = c.sysopName;
        record.description = c.description;
        // writtenLines would not do here: it writes by fixed rules, and this test needs the writer
        // and the reader to use the same ones.
        const std::vector<std::string> written = formLines(record, c.rules);
        EXPECT_EQ(written.at(35).size(), c.descriptionBytes);
        const FormReading reading = readForm(formBytes(written), c.rules);
        ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
        EXPECT_EQ(formLines(reading.record, c.rules), written);
        // Form lines count from 1, so 0 can stand for a reading without a note.
        EXPECT_EQ(reading.note ? reading.note->line : 0, c.noteLine);
    }
    (void)std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(FormReader, SingleByteLocaleTakesEveryByteButControlBytes) {
    ApplicationRecord record = typicalApplicantRecord();
    // The literal is split because a hex escape takes in as many hex digits as follow, and the e
    // would become part of it.
    record.streetAddress = "12 Stra\xDF"
                           "e";
    // Each stray byte is one character to the writer's rules and to the reader's, so these 55 just
    // meet the limit and none is cut.
    record.description = std::string(55, '\xE9');
    const FormReading reading = readForm(formBytes(record), TextRules::singleByte);
    ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
    EXPECT_EQ(writtenLines(reading.record), writtenLines(record));
    // The note tells where a form stops being UTF-8; by single-byte rules 0xDF is a character like
    // any other, so there is nothing to note.
    EXPECT_FALSE(reading.note);
}

TEST(FormReader, UnicodeLocaleNotesWhereAFormStopsBeingUtf8) {
    std::vector<std::string> lines = fixtures::typicalApplicantFormLines();
    lines.at(9) = "12 Stra\xDF"
                  "e";
    const FormReading reading = readForm(formBytes(lines), TextRules::utf8Cells);
    ASSERT_TRUE(reading.problems.empty()) << problemList(reading);
    ASSERT_TRUE(reading.note);
    EXPECT_EQ(reading.note->line, 10u);
    EXPECT_EQ(reading.note->message,
              "note: byte 0xDF at byte 8 is not UTF-8: the form is read as single-byte text");
}

// The lines are spoilt from the last one up, and each breaks a different rule, so the order has to
// come from the reader and not from the edits. A reader that stopped at its first problem would
// fail here as well.
TEST(FormReader, ProblemsOfOneFormComeInLineOrder) {
    std::vector<std::string> lines = fixtures::typicalApplicantFormLines();
    lines.at(35) = std::string(60, 'd');
    lines.at(15) = "x";
    lines.at(7) = "Sam\x01";
    const FormReading reading = readForm(formBytes(lines), TextRules::utf8Cells);
    std::vector<std::size_t> numbers;
    for (const FormProblem& problem : reading.problems) numbers.push_back(problem.line);
    EXPECT_EQ(numbers, (std::vector<std::size_t>{8, 16, 36})) << problemList(reading);
}

}  // namespace
}  // namespace mvgen
