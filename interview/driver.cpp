#include <string_view>

#include "console/console.hpp"
#include "form/form_writer.hpp"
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

SectionOutcome gate(ApplicationRecord& record, const ApplicationRecord& earlier) {
    beginStep("introduction");
    if (const SectionOutcome outcome = introduction(record); refused(outcome)) return outcome;
    if (isYes(record.currentMember)) {
        beginStep("thanks screen");
        thanksScreen();
        return nextSection;
    }
    beginStep("applicant");
    if (const SectionOutcome outcome = applyingSysopQuestion(record); refused(outcome))
        return outcome;
    beginStep("vendor screen");
    vendorScreen(record, earlier);
    beginStep("welcome screen");
    welcomeScreen();
    return nextSection;
}

// A board review answered "N" asks the board, menu and modem questions
// again, each starting from the earlier form's answer once more.
SectionOutcome boardData(ApplicationRecord& record, const ApplicationRecord& earlier) {
    do {
        beginStep("board data");
        if (const SectionOutcome outcome = boardSection(record, earlier); refused(outcome))
            return outcome;
        beginStep("modems");
        modemSection(record, earlier);
        beginStep("board review");
    } while (!boardReview(record));
    return nextSection;
}

// The questions, from the title screen to the listing.
SectionOutcome questions(ApplicationRecord& record, const ApplicationRecord& earlier) {
    beginStep("title screen");
    titleScreen();
    if (const SectionOutcome outcome = gate(record, earlier); refused(outcome)) return outcome;
    beginStep("personal data");
    personalSection(record, earlier);
    if (const SectionOutcome outcome = boardData(record, earlier); refused(outcome)) return outcome;
    beginStep("listing");
    listingSection(record, earlier);
    return nextSection;
}

}  // namespace

// Every ending of the interview is decided here: a refusal screen, a
// failure report or the break from the form step, or the normal end after
// the instructions. (The console ends the program itself from inside a
// prompt: the break key, the end of input, a limit of the call.)
void runInterview(const ApplicationRecord& earlier) {
    ApplicationRecord record;
    if (const SectionOutcome outcome = questions(record, earlier); refused(outcome)) {
        showRefusal(outcome.why);
        endProgram();
    }
    beginStep("form file");
    const FormWrite form = writeApplicationForm(record);
    switch (form.outcome) {
    case FormWrite::Outcome::written: break;
    case FormWrite::Outcome::failed: reportFailure(form.code, form.location);
    case FormWrite::Outcome::stopped: endOnBreak();
    }
    beginStep("submission instructions");
    showSubmissionInstructions(record);
    endProgram();
}

}  // namespace mvgen
