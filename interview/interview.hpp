#pragma once

// The interview: from the title screen through the eligibility gate and the
// personal, board and modem sections to the listing description. Every
// section fills the one ApplicationRecord it is given.

#include "record/application_record.hpp"

namespace mvgen {

// The main line of the program: runs the whole interview, writes the form
// and shows the submission instructions. Every path ends the process.
// Each question whose answer `earlier` holds (read back from an earlier
// form) starts with that answer; a fresh record starts every answer empty.
[[noreturn]] void runInterview(const ApplicationRecord& earlier);

// The five screens that end the interview early, without a form.
enum class RefusalKind { docsNotRead, belowMinimum, notApplicant, unsupportedSoftware, tooYoung };
[[noreturn]] void showRefusal(RefusalKind kind);

// The sections that take an `earlier` record start each of their questions
// from its answer there; the gate's three questions and the reviews, which
// are about today, start empty.

// The gate and the screens around it.
void titleScreen();
// Asks the three gate questions until each has a usable answer and sets the
// form file name; a "N" to either of the first two ends the program.
void introduction(ApplicationRecord& record);
// Non-members only; "N" ends the program, anything else goes on.
void applyingSysopQuestion(ApplicationRecord& record);
void vendorScreen(ApplicationRecord& record, const ApplicationRecord& earlier);
void welcomeScreen();
void thanksScreen();

// Personal data with its completeness test; returns once the review is
// confirmed.
void personalSection(ApplicationRecord& record, const ApplicationRecord& earlier);
// Shows the personal data back until answered "Y" or "N"; true on "Y".
bool personalReview(ApplicationRecord& record);

// Board identity, then the menus; returns once a length of operation has been
// accepted. The unsupported software and the too-young board end the program.
void boardSection(ApplicationRecord& record, const ApplicationRecord& earlier);
void menuScreen(ApplicationRecord& record, const ApplicationRecord& earlier);

// Shows the board data, modems included, back until answered "Y" or "N";
// true when confirmed.
bool boardReview(ApplicationRecord& record);

// The modem and speed questions, ending with a key wait.
void modemSection(ApplicationRecord& record, const ApplicationRecord& earlier);

// The listing description and, for members, the hub name.
void listingSection(ApplicationRecord& record, const ApplicationRecord& earlier);

}  // namespace mvgen
