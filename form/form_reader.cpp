#include "form/form_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor/limits.hpp"
#include "console/editor/text.hpp"
#include "form/form_layout.hpp"
#include "form/form_lines.hpp"
#include "record/application_record.hpp"
#include "record/derivation_rules.hpp"

namespace mvgen {

namespace {

// A value quoted in a message: control bytes and bytes that are no UTF-8
// are shown as \xNN, so that a message never carries them to the terminal;
// a long value is cut.
std::string quoted(std::string_view value) {
    constexpr std::size_t shownCharacters = 60;
    std::string text = "\"";
    std::size_t characters = 0;
    for (std::size_t offset = 0; offset < value.size() && characters < shownCharacters;
         ++characters) {
        const std::size_t sequence = utf8SequenceLength(value.substr(offset));
        const auto byte = static_cast<unsigned char>(value[offset]);
        if (sequence > 0) {
            text += value.substr(offset, sequence);
            offset += sequence;
            continue;
        }
        if (isControlByte(byte) || byte >= 0x80 || byte == '"' || byte == '\\') {
            char escaped[8];
            (void)std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            text += escaped;
        } else {
            text += static_cast<char>(byte);
        }
        ++offset;
    }
    text += characters < characterCount(TextRules::utf8Columns, value) ? "...\"" : "\"";
    return text;
}

std::string hexByte(unsigned char byte) {
    char text[8];
    (void)std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

struct Reader {
    const std::vector<std::string>& lines;
    TextRules rules;  // the form's, as formTextRules gives them
    FormReading reading;

    void problem(std::size_t line, FormFault fault, std::string message) {
        reading.problems.push_back({line, fault, std::move(message)});
    }
    // Line `number`, counted from 1.
    const std::string& line(std::size_t number) const { return lines[number - 1]; }
};

// The form's type decides its length and the answers it holds besides the
// lines: membership, the vendor answer and the form file's name.
std::size_t expectedLines(std::string_view formType) {
    return formType == newMemberFormType ? shortFormLines : longFormLines;
}

bool knownFormType(std::string_view text) {
    return text == vendorFormType || text == memberFormType || text == newMemberFormType;
}

void takeFormType(Reader& reader, std::string_view formType) {
    ApplicationRecord& record = reader.reading.record;
    reader.reading.formType = formType;
    const bool member = formType == memberFormType;
    record.currentMember = member ? "Y" : "N";
    record.formFileName = formFileNameFor(record.currentMember);
    // A member is never asked the vendor question.
    if (!member) record.vendorApplicant = formType == vendorFormType ? "Y" : "N";
}

// The characters of the line are text of the form: no control bytes.
void checkText(Reader& reader, std::size_t number) {
    const std::string& text = reader.line(number);
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (isControlByte(byte)) {
            reader.problem(
                number, FormFault::controlByte,
                "control byte " + hexByte(byte) + " at byte " + std::to_string(offset + 1));
            return;
        }
    }
}

// In a UTF-8 locale, the first byte that is no UTF-8, which makes the form
// single-byte text.
std::optional<FormNote> singleByteNote(const std::vector<std::string>& lines) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        for (std::size_t offset = 0; offset < line.size();) {
            const std::size_t sequence = utf8SequenceLength(line.substr(offset));
            const auto byte = static_cast<unsigned char>(line[offset]);
            if (byte >= 0x80 && sequence == 0) {
                return FormNote{index + 1, "note: byte " + hexByte(byte) + " at byte " +
                                               std::to_string(offset + 1) +
                                               " is not UTF-8: the form is read as "
                                               "single-byte text"};
            }
            offset += sequence == 0 ? 1 : sequence;
        }
    }
    return std::nullopt;
}

void checkAnswerLength(Reader& reader, std::size_t number, std::string_view answer) {
    if (answer.size() <= maxAnswerBytes) return;
    reader.problem(number, FormFault::answerLength,
                   "an answer of " + std::to_string(answer.size()) +
                       " bytes; an answer holds at most " + std::to_string(maxAnswerBytes));
}

void readAnswers(Reader& reader, std::size_t firstLine, const auto& fields, std::size_t readable) {
    for (std::size_t index = 0; index < fields.size() && firstLine + index <= readable; ++index) {
        const std::size_t number = firstLine + index;
        checkAnswerLength(reader, number, reader.line(number));
        reader.reading.record.*fields[index] = reader.line(number);
    }
}

void readPrefixMarker(Reader& reader) {
    const std::string& marker = reader.line(prefixMarkerLine);
    ApplicationRecord& record = reader.reading.record;
    // The answers that give the marker on a single pass of the board section.
    if (marker == prefixMarkerThe) {
        record.trademarked = "N";
        record.thePrefix = "Y";
    } else if (marker == prefixMarkerTrademark) {
        record.trademarked = "Y";
    } else if (marker == prefixMarkerNone) {
        record.trademarked = "N";
        record.thePrefix = "N";
    } else {
        reader.problem(prefixMarkerLine, FormFault::prefixMarker,
                       "the prefix marker is \"The\", \"tm\" or one blank, not " + quoted(marker));
    }
}

// The names of the menus' choices give back the menu numbers; a name of no
// choice (left by an answer that matched none) gives none.
void readMenus(Reader& reader) {
    ApplicationRecord& record = reader.reading.record;
    record.softwareName = reader.line(softwareLine);
    record.operationLength = reader.line(operationLine);
    if (const auto choice = softwareChoiceOf(record.softwareName)) record.softwareChoice = *choice;
    if (const auto choice = operationChoiceOf(record.operationLength)) {
        record.operationChoice = *choice;
    }
}

// True when every capability line was there with its key.
bool readCapabilities(Reader& reader, std::size_t readable) {
    ApplicationRecord& record = reader.reading.record;
    bool allRead = true;
    for (std::size_t index = 0; index < capabilityLines.size(); ++index) {
        const std::size_t number = firstCapabilityLine + index;
        if (number > readable) return false;
        const std::string_view line = reader.line(number);
        const std::string_view key = capabilityLines[index].key;
        if (!line.starts_with(key)) {
            reader.problem(number, FormFault::capabilityKey,
                           "the line starts with the key " + quoted(key) + ", not " +
                               quoted(line.substr(0, key.size())));
            allRead = false;
            continue;
        }
        checkAnswerLength(reader, number, line.substr(key.size()));
        record.*capabilityLines[index].field = line.substr(key.size());
    }
    return allRead;
}

// "9600: " holds the derived answer: "Y" exactly when a modem family is "Y".
void checkNineSixty(Reader& reader) {
    const ApplicationRecord& record = reader.reading.record;
    const bool anyFamily = anyNineSixtyFamily(record);
    const std::string_view wanted = nineSixtyAnswer(record);
    if (record.supports9600 == wanted) return;
    const std::string shouldHold = "9600: " + std::string(wanted);
    reader.problem(nineSixtyLine, FormFault::nineSixtyAnswer,
                   "the line is " + quoted(reader.line(nineSixtyLine)) + "; it should be " +
                       quoted(shouldHold) +
                       (anyFamily ? ", since a 9600 baud modem family is Y"
                                  : ", since no 9600 baud modem family is Y"));
}

void readDescription(Reader& reader) {
    const std::string& description = reader.line(descriptionLine);
    const std::size_t characters = characterCount(reader.rules, description);
    if (characters > formDescriptionLength) {
        reader.problem(descriptionLine, FormFault::descriptionLength,
                       "a description of " + std::to_string(characters) +
                           " characters; the form keeps at most " +
                           std::to_string(formDescriptionLength));
    }
    reader.reading.record.description = description;
}

void readLastLine(Reader& reader) {
    ApplicationRecord& record = reader.reading.record;
    const std::string& line = reader.line(longFormLines);
    checkAnswerLength(reader, longFormLines, line);
    if (isYes(record.currentMember)) record.hubName = line;
    if (isYes(record.vendorApplicant)) record.vendorProduct = line;
}

// The form ends where its type says: the problem, if any, at the line where
// the form ends too early, or at the first line too many.
void checkLength(Reader& reader, std::size_t expected, LastLine last) {
    const std::size_t count = reader.lines.size();
    const std::string type = reader.reading.formType;
    const std::string length = std::to_string(expected) + " lines";
    if (count < expected) {
        const std::string how =
            last == LastLine::cut ? "in the middle of this line" : "after this line";
        reader.problem(count, FormFault::tooFewLines,
                       "the form ends " + how + "; a " + type + " has " + length);
    } else if (count > expected) {
        reader.problem(expected + 1, FormFault::tooManyLines,
                       "a " + type + " ends after " + length + "; this line is one too many");
    } else if (last == LastLine::cut) {
        reader.problem(count, FormFault::noLineEnd, "no CR LF after the form's last line");
    }
}

// Lines 1 to `readable`: the header, and text in every line.
void checkHeader(Reader& reader, std::size_t readable) {
    for (std::size_t number = 1; number <= readable; ++number) checkText(reader, number);
    for (std::size_t number = 2; number <= readable && number <= formHeaderLines.size(); ++number) {
        if (reader.line(number) != formHeaderLines[number - 1]) {
            reader.problem(number, FormFault::headerLine,
                           "not the form's header line " + quoted(formHeaderLines[number - 1]));
        }
    }
}

// The checks run by subject; the report goes by line, in the checks' order
// within a line.
void sortByLine(std::vector<FormProblem>& problems) {
    std::stable_sort(problems.begin(), problems.end(),
                     [](const FormProblem& a, const FormProblem& b) { return a.line < b.line; });
}

}  // namespace

FormText splitFormText(std::string_view bytes) {
    FormText text;
    std::size_t start = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
         end = bytes.find('\n', start)) {
        std::string_view line = bytes.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        } else {
            text.problems.push_back({text.lines.size() + 1, FormFault::lineFeedWithoutCr,
                                     "the line ends in LF without CR"});
        }
        text.lines.emplace_back(line);
        start = end + 1;
    }
    if (start < bytes.size()) {
        text.lines.emplace_back(bytes.substr(start));
        text.last = LastLine::cut;
    }
    // A file whose every line ends so came through a conversion of line
    // ends: one message says it.
    const std::size_t ended = text.lines.size() - (text.last == LastLine::cut ? 1 : 0);
    if (ended > 1 && text.problems.size() == ended) {
        text.problems = {{1, FormFault::lineFeedWithoutCr,
                          "every line ends in LF without CR; a form's lines end in CR LF"}};
    }
    return text;
}

FormReading readFormLines(const std::vector<std::string>& lines, TextRules rules, LastLine last) {
    Reader reader{lines, formTextRules(rules, lines), {}};
    reader.reading.lineCount = lines.size();
    if (lines.empty()) {
        reader.problem(1, FormFault::notAForm, "the file is empty: not a form");
        return reader.reading;
    }
    // Anything else, random bytes say, gets one message only.
    if (lines[0] != formHeaderLines[0]) {
        reader.problem(1, FormFault::notAForm,
                       "not a form: the first line is not the header's line of 52 asterisks");
        return reader.reading;
    }
    // A cut last line is not judged: only the end of the form is reported.
    const std::size_t judged = last == LastLine::cut ? lines.size() - 1 : lines.size();
    if (judged < formTypeLine) {
        checkHeader(reader, judged);
        reader.problem(lines.size(), FormFault::tooFewLines,
                       "the form ends before its form type on line 7");
        sortByLine(reader.reading.problems);
        return reader.reading;
    }
    const std::string& formType = reader.line(formTypeLine);
    std::size_t readable = std::min(judged, longFormLines);
    if (knownFormType(formType)) {
        takeFormType(reader, formType);
        checkLength(reader, expectedLines(formType), last);
        readable = std::min(judged, expectedLines(formType));
    } else {
        reader.problem(formTypeLine, FormFault::formType,
                       "the form type is \"" + std::string(vendorFormType) + "\", \"" +
                           std::string(memberFormType) + "\" or \"" +
                           std::string(newMemberFormType) + "\", not " + quoted(formType));
    }
    checkHeader(reader, readable);
    readAnswers(reader, firstPersonalLine, personalLines, readable);
    if (prefixMarkerLine <= readable) readPrefixMarker(reader);
    readAnswers(reader, firstBoardLine, boardLines, readable);
    if (operationLine <= readable) readMenus(reader);
    if (readCapabilities(reader, readable)) checkNineSixty(reader);
    if (descriptionLine <= readable) readDescription(reader);
    if (longFormLines <= readable) readLastLine(reader);
    if (readsUtf8(rules) && !readsUtf8(reader.rules)) reader.reading.note = singleByteNote(lines);
    sortByLine(reader.reading.problems);
    return reader.reading;
}

FormReading readForm(std::string_view bytes, TextRules rules) {
    FormText text = splitFormText(bytes);
    FormReading reading = readFormLines(text.lines, rules, text.last);
    // Framing problems of a file that is no form at all would only repeat
    // that it is none.
    if (!reading.problems.empty() && reading.problems.front().fault == FormFault::notAForm) {
        return reading;
    }
    reading.problems.insert(reading.problems.end(), text.problems.begin(), text.problems.end());
    sortByLine(reading.problems);
    return reading;
}

}  // namespace mvgen
