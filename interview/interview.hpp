#pragma once

// The interview: from the title screen through the eligibility gate and the
// personal, board and modem sections to the listing description. Every
// section fills the one ApplicationRecord it is given.

#include "form/form_writer.hpp"
#include "record/application_record.hpp"

namespace mvgen {

// The main line of the program: runs the whole interview, writes the form
// and shows the submission instructions, or the refusal screen that ends
// it early, and ends the process. Each question whose answer `earlier`
// holds (read back from an earlier form) starts with that answer; a fresh
// record starts every answer empty.
[[noreturn]] void runInterview(const ApplicationRecord& earlier);

// The five screens that end the interview early, without a form.
enum class RefusalKind { docsNotRead, belowMinimum, notApplicant, unsupportedSoftware, tooYoung };
// Clears the screen and shows the refusal; the caller ends the program.
void showRefusal(RefusalKind kind);

// How a section ends: the interview goes on with the next one, or it is
// refused (`why` tells which refusal screen ends it).
struct SectionOutcome {
    enum class Step { next, refused };
    Step step = Step::next;
    RefusalKind why = RefusalKind::docsNotRead;
};
inline constexpr SectionOutcome nextSection{};
inline constexpr SectionOutcome refusedFor(RefusalKind why) {
    return {SectionOutcome::Step::refused, why};
}
inline constexpr bool refused(SectionOutcome outcome) {
    return outcome.step == SectionOutcome::Step::refused;
}

// The sections that take an `earlier` record start each of their questions
// from its answer there; the gate's three questions and the reviews, which
// are about today, start empty.

// The gate and the screens around it.
void titleScreen();
// Asks the three gate questions until each has a usable answer and sets the
// form file name; a "N" to either of the first two refuses.
SectionOutcome introduction(ApplicationRecord& record);
// Non-members only; "N" refuses, anything else goes on.
SectionOutcome applyingSysopQuestion(ApplicationRecord& record);
void vendorScreen(ApplicationRecord& record, const ApplicationRecord& earlier);
void welcomeScreen();
void thanksScreen();

// Personal data with its completeness test; returns once the review is
// confirmed.
void personalSection(ApplicationRecord& record, const ApplicationRecord& earlier);
// Shows the personal data back until answered "Y" or "N"; true on "Y".
bool personalReview(ApplicationRecord& record);

// Board identity, then the menus; returns once a length of operation has been
// accepted. The unsupported software and the too-young board are refused.
SectionOutcome boardSection(ApplicationRecord& record, const ApplicationRecord& earlier);
SectionOutcome menuScreen(ApplicationRecord& record, const ApplicationRecord& earlier);

// Shows the board data, modems included, back until answered "Y" or "N";
// true when confirmed.
bool boardReview(ApplicationRecord& record);

// The modem and speed questions, ending with a key wait.
void modemSection(ApplicationRecord& record, const ApplicationRecord& earlier);

// The listing description and, for members, the hub name.
void listingSection(ApplicationRecord& record, const ApplicationRecord& earlier);

// Announces the form, then creates or replaces it in the current directory
// (form_step.cpp): the writer's outcome, which the driver turns into a
// failure report or the break.
FormWrite writeApplicationForm(const ApplicationRecord& record);
// The file calls the form step gives the writer: the POSIX calls, the new
// file held meanwhile (console/terminal/held_file.hpp).
FormFileCalls heldFormFileCalls();

// The two closing screens and the signature (instructions.cpp).
void showSubmissionInstructions(const ApplicationRecord& record);

}  // namespace mvgen
