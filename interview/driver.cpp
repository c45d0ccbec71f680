#include <string_view>

#include "console/console.hpp"
#include "form/form_writer.hpp"
#include "form/instructions.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

// A break that arrived while the program was busy is honoured before the
// next step starts; failure reports name the step that runs. The console
// cuts a report to one row of 80 columns; a step that asks questions keeps
// its name to 13 characters, so that the longest report it can give,
// "Input past end of file" at "promptAnswer, " and the name, loses nothing.
void beginStep(std::string_view step) {
    honourPendingBreak();
    setCurrentStep(step);
}

void gate(ApplicationRecord& record, const ApplicationRecord& earlier) {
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
    vendorScreen(record, earlier);
    beginStep("welcome screen");
    welcomeScreen();
}

// A board review answered "N" asks the board, menu and modem questions
// again, each starting from the earlier form's answer once more.
void boardData(ApplicationRecord& record, const ApplicationRecord& earlier) {
    do {
        beginStep("board data");
        boardSection(record, earlier);
        beginStep("modems");
        modemSection(record, earlier);
        beginStep("board review");
    } while (!boardReview(record));
}

}  // namespace

void runInterview(const ApplicationRecord& earlier) {
    ApplicationRecord record;
    beginStep("title screen");
    titleScreen();
    gate(record, earlier);
    beginStep("personal data");
    personalSection(record, earlier);
    boardData(record, earlier);
    beginStep("listing");
    listingSection(record, earlier);
    beginStep("form file");
    writeApplicationForm(record);
    beginStep("submission instructions");
    showSubmissionInstructions(record);
}

}  // namespace mvgen
