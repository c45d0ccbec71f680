/*
 * Puts up the screen that explains why the interview ends without a form. showRefusal clears the
 * screen, has printRefusalText choose the text for the kind, and closes with an empty line except
 * after the too-young text. It only prints: ending the program is left to the caller.
 */
#include <initializer_list>
#include <string_view>

#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"

namespace mvgen {

namespace {

using Lines = std::initializer_list<std::string_view>;

// The first three lines are shared by the two refusals about the minimum
// admission requirements.
constexpr std::string_view regretLine1 =
    "We regret that at the present time, due to the limited manpower we have";
constexpr std::string_view regretLine2 =
    "available to carry out reviews of applicant systems, we cannot accept";
// The sentence breaks off here, so a text built on these three lines has to go on with
// "requirements.", as both do.
constexpr std::string_view regretLine3 =
    "applications from systems that do not meet the minimum admissions";

// The list refers to a temporary array that lives only until the call ends, so it is printed at
// once and not kept.
void printLines(Lines lines) {
    for (std::string_view line : lines) printLine(line);
}

void printRefusalText(RefusalKind kind) {
    // There is no default: a kind without a case would print no text and leave a bare screen.
    switch (kind) {
    case RefusalKind::docsNotRead:
        printLines({"MVGEN26.DOC contains important information about Morva, including the",
                    "minimum application requirements.  Please read the file (it's not very",
                    "long) before filling out this application.  Thanks."});
        return;
    case RefusalKind::belowMinimum:
        printLines({regretLine1, regretLine2, regretLine3,
                    "requirements.  As a result, the application form will not be generated."});
        return;
    case RefusalKind::notApplicant:
        printLines({"Since you're neither a current sysop updating board information or a",
                    "prospective new member of Morva, there isn't much point in running the",
                    "program, is there?"});
        return;
    case RefusalKind::unsupportedSoftware:
        // Names the same three products as softwareNames in derivation_rules.hpp; a change to that
        // list has to be repeated here.
        printLines({"Morva currently supports only PCBoard, Wildcat! and RemoteAccess.  Since",
                    "you have indicated that you run some other bulletin board software, the",
                    "application form will not be generated."});
        return;
    case RefusalKind::tooYoung:
        // The six months match the length menu, where "Less than 6 months" is refused and "6
        // months to 1 year" is the first accepted choice.
        printLines({regretLine1, regretLine2, regretLine3,
                    "requirements.  One of those requirements is that a system have been",
                    "in operation at least six months in its current location and running its",
                    "current software.  Since your system does not meet that requirement, the",
                    "application form will not be generated.  Please consider applying for",
                    "membership in Morva once your system reaches the six month mark."});
        return;
    }
}

}  // namespace

void showRefusal(RefusalKind kind) {
    clearScreen();
    printRefusalText(kind);
    // Only the too-young screen ends on its last text line.
    if (kind != RefusalKind::tooYoung) blankLine();
}

}  // namespace mvgen
