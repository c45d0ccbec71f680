/*
 * Collects the sysop's name, address and phone numbers and repeats the questions until they are
 * complete and confirmed. A pass writes its answers straight into the record and reports whether
 * they can be used; the review then shows the record back and asks for a yes or no. Both kinds of
 * repeat start from the first question, with the texts of the earlier form offered again rather
 * than those just typed.
 */
#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

// Only emptiness is tested, not form: "x" would do as a phone number. The location answer is
// missing from the list because personalPass has already checked it.
bool anyRequiredAnswerEmpty(const ApplicationRecord& record) {
    // The co-sysop is optional.
    return record.sysopName.empty() || record.streetAddress.empty() || record.city.empty() ||
           record.stateProvince.empty() || record.postalCode.empty() || record.homePhone.empty() ||
           record.workPhone.empty();
}

void askNames(ApplicationRecord& record, const ApplicationRecord& earlier) {
    blankLine();
    printLine("Enter the name of the person to whom the BBS software is licensed.");
    record.sysopName = promptLine("Primary Sysop Name: ", earlier.sysopName);
    blankLine();
    printLine("Does your system have a second sysop (co-sysop) who could be contacted");
    printLine("in the event your were unavailable?  If so, please enter that person's");
    printLine("name, or <ENTER> if none, on the following line.");
    record.coSysopName = promptLine("Co-Sysop: ", earlier.coSysopName);
}

void askAddress(ApplicationRecord& record, const ApplicationRecord& earlier) {
    blankLine();
    printLine("For the primary sysop, please enter the following information.");
    blankLine();
    record.streetAddress = promptLine("Street Address: ", earlier.streetAddress);
    record.city = promptLine("City: ", earlier.city);
    record.stateProvince = promptLine("State/Province: ", earlier.stateProvince);
    record.postalCode = promptLine("Zip/Postal Code: ", earlier.postalCode);
}

void askPhones(ApplicationRecord& record, const ApplicationRecord& earlier) {
    // The format hint is for North American numbers only; the two phone questions are asked either
    // way.
    if (isYes(record.inUsaOrCanada)) {
        printLine("Please input your phone numbers using the following format:");
        // Stands above the first character typed after the 25-character prompts.
        printLine("                         (xxx) xxx-xxxx");
    }
    record.homePhone = promptLine("HOME Voice Phone Number: ", earlier.homePhone);
    record.workPhone = promptLine("WORK Voice Phone Number: ", earlier.workPhone);
}

void reportMissingAnswers() {
    blankLine();
    printLine("All questions must be answered for the application to be generated;");
    printLine("please try again.");
    blankLine();
    // Without this wait the message would vanish at once, since the next pass begins by clearing
    // the screen.
    pressAnyKey();
}

// One pass of the personal questions; false when the section must start
// again: an unusable location answer, or a required answer left empty.
bool personalPass(ApplicationRecord& record, const ApplicationRecord& earlier) {
    clearScreen();
    printLine("The following section asks for some personal data...");
    blankLine();
    record.inUsaOrCanada = askYesNo("Is your system located in the USA or Canada (Y/N)");
    // An unusable answer restarts the section without a message, before any other question is
    // asked.
    if (!isYesOrNo(record.inUsaOrCanada)) return false;

    askNames(record, earlier);
    askAddress(record, earlier);
    askPhones(record, earlier);

    if (anyRequiredAnswerEmpty(record)) {
        reportMissingAnswers();
        return false;
    }
    return true;
}

void showPersonalData(const ApplicationRecord& record) {
    // The labels below are padded on the left to 17 characters each, so that the values start in
    // one column. A new label needs the same width.
    clearScreen();
    labelled("     Sysop Name: ", record.sysopName);
    labelled("  Co-Sysop Name: ", record.coSysopName);
    labelled(" Street Address: ", record.streetAddress);
    labelled("           City: ", record.city);
    labelled(" State/Province: ", record.stateProvince);
    labelled("Zip/Postal Code: ", record.postalCode);
    labelled("     Home Phone: ", record.homePhone);
    labelled("     Work Phone: ", record.workPhone);
    blankLine();
}

}  // namespace

// The answer is also kept in personalConfirmed. An unusable one shows the data again but changes
// none of it.
bool personalReview(ApplicationRecord& record) {
    do {
        showPersonalData(record);
        record.personalConfirmed = askYesNo("Is the above information correct (Y/N)");
    } while (!isYesOrNo(record.personalConfirmed));
    return isYes(record.personalConfirmed);
}

void personalSection(ApplicationRecord& record, const ApplicationRecord& earlier) {
    // The inner loop runs until a pass is complete, so the review never shows a record with a
    // required answer empty. A review answered "N" goes back to the inner loop and asks everything
    // again.
    do {
        while (!personalPass(record, earlier)) {
        }
    } while (!personalReview(record));
}

}  // namespace mvgen
