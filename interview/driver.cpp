#include <string_view>

#include "console/console.hpp"
#include "form/form.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

// A break that arrived while the program was busy is honoured before the
// next step starts; failure reports name the step that runs. A step that
// asks questions has a name of at most 13 characters: the longest report it
// can give, "Input past end of file" at "promptAnswer, " and the name, then
// still fits on one row of 80 columns.
void beginStep(std::string_view step) {
    honourPendingBreak();
    setCurrentStep(step);
}

void gate(ApplicationRecord& record) {
    beginStep("introduction");
    introduction(record);
    if (isYes(record.currentMember)) {
        beginStep("thanks screen");
        thanksScreen();
        return;
    }
    beginStep("applicant");
    applyingSysopQuestion(record);
    beginStep("vendor screen");
    vendorScreen(record);
    beginStep("welcome screen");
    welcomeScreen();
}

// A board review answered "N" asks the board, menu and modem questions again.
void boardData(ApplicationRecord& record) {
    do {
        beginStep("board data");
        boardSection(record);
        beginStep("modems");
        modemSection(record);
        beginStep("board review");
    } while (!boardReview(record));
}

}  // namespace

void runInterview(const ApplicationRecord& earlier) {
    (void)earlier;
    ApplicationRecord record;
    beginStep("title screen");
    titleScreen();
    gate(record);
    beginStep("personal data");
    personalSection(record);
    boardData(record);
    beginStep("listing");
    listingSection(record);
    beginStep("form file");
    writeApplicationForm(record);
    beginStep("submission instructions");
    showSubmissionInstructions(record);
}

}  // namespace mvgen
