#pragma once

// Reading a form back: the bytes of a form file in, the record the form
// holds or the list of what breaks the form's rules out. Pure: the file is
// read elsewhere, and the locale's text rules are given.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "console/editor/text.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// The most bytes any form can hold: 37 lines of at most an answer, a
// capability key and the line end each, with room to spare. A longer file
// is no form and is not read further.
inline constexpr std::size_t maxFormBytes = 16384;

enum class FormFault {
    notAForm,           // line 1 is not the header's first line, or the file is empty
    headerLine,         // one of lines 2 to 6 is not the header's
    lineFeedWithoutCr,  // a line ends in LF alone, or every line does
    noLineEnd,          // the last line has no CR LF
    formType,           // line 7 names no form type
    tooFewLines,        // the form ends before its last line
    tooManyLines,       // lines after the form's last line
    prefixMarker,       // line 16 is not "The", "tm" or one blank
    capabilityKey,      // a line of 24 to 35 does not start with its key
    nineSixtyAnswer,    // line 31 is not the answer the modem families give
    descriptionLength,  // line 36 holds more than 55 characters
    answerLength,       // an answer longer than the console takes
    controlByte,        // a byte below 0x20 or 0x7F inside a line
};

struct FormProblem {
    std::size_t line = 0;  // from 1
    FormFault fault = FormFault::notAForm;
    std::string message;  // what is wrong, for the user
};

// Said of a form, but no problem: in a UTF-8 locale, where the form's text
// stops being UTF-8, so that the whole form is read as single-byte text.
struct FormNote {
    std::size_t line = 0;  // from 1
    std::string message;
};

struct FormReading {
    ApplicationRecord record;  // what the form holds, when it has no problems
    std::string formType;      // line 7, when it names a form type
    std::size_t lineCount = 0;
    std::vector<FormProblem> problems;  // in line order; empty for a good form
    std::optional<FormNote> note;
};

// Whether the last line ended with its line end or was cut off.
enum class LastLine { ended, cut };

// The lines of the form, without their line ends, and the one framing
// problem found on the way: a line ended by LF alone (one problem for a
// form whose every line ends so).
struct FormText {
    std::vector<std::string> lines;
    LastLine last = LastLine::ended;
    std::vector<FormProblem> problems;
};
FormText splitFormText(std::string_view bytes);

// Reads the form's lines. The content of a last line that was cut off is
// not judged: only that the form ends there.
// The rules are the locale's (console/locale.hpp); the form's text is
// counted by them as formTextRules says.
FormReading readFormLines(const std::vector<std::string>& lines, TextRules rules,
                          LastLine last = LastLine::ended);

// Both steps: the form file's bytes in, the reading out.
FormReading readForm(std::string_view bytes, TextRules rules);

}  // namespace mvgen
