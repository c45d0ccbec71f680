/*
 * Leads the user from the title screen to the point where the questions about the applicant begin,
 * and turns away those who may not go on. The introduction runs first, and its membership answer
 * picks both the form's file name and the way onward. A current member sees the thanks screen,
 * while others pass the sysop question, the vendor screen and the welcome screen. Answers go into
 * the shared record, which later steps read. A refusal travels back as a SectionOutcome, and the
 * caller shows it and ends the program.
 */
#include <optional>

#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"
#include "record/contact_settings.hpp"
#include "record/derivation_rules.hpp"

namespace mvgen {

namespace {

// Ends without waiting for a key, because the first question is printed right below the text.
void introductionText() {
    clearScreen();
    printLine("Since you're running this package, we'll assume that you're either a");
    printLine("current Morva sysop who wants to file an update of board information,");
    printLine("or a sysop who wishes to apply for new membership in Morva.");
    blankLine();
    printLine("Please be sure to read the accompanying documentation file, MVGEN26.DOC,");
    printLine("which contains important information about Morva, and can answer most");
    printLine("of the frequently asked questions about the network.");
    blankLine();
    printLine("This program will ask you a number of questions, compile your answers,");
    printLine("and create an application form that can either be electronically uploaded");
    printLine("to the appropriate dropoff point, or printed out and mailed in to Morva");
    printLine("Admissions at the appropriate mailing sites.");
    blankLine();
}

// One pass through the introduction; none when an answer was neither "Y"
// nor "N", so the whole introduction must be shown again.
std::optional<SectionOutcome> gatePass(ApplicationRecord& record) {
    introductionText();
    record.docsRead = askYesNo("Let's begin: Have you read MVGEN26.DOC (Y/N)");
    // An unusable answer gives none, which is not a refusal: the pass starts over and every answer
    // already given is asked for again.
    if (!isYesOrNo(record.docsRead)) return std::nullopt;
    // A refusal leaves at once, so the later questions are not asked and their fields keep what
    // they held.
    if (isNo(record.docsRead)) return refusedFor(RefusalKind::docsNotRead);

    blankLine();
    printLine("Does your system meet the minimum admission requirements stated in");
    record.meetsMinimum = askYesNo("MVGEN.DOC (Y/N)");
    if (!isYesOrNo(record.meetsMinimum)) return std::nullopt;
    if (isNo(record.meetsMinimum)) return refusedFor(RefusalKind::belowMinimum);

    blankLine();
    // Both "Y" and "N" pass here, as the answer chooses a path and refuses nobody.
    record.currentMember = askYesNo("Is your BBS currently a member of Morva (Y/N)");
    if (!isYesOrNo(record.currentMember)) return std::nullopt;
    return nextSection;
}

void vendorText() {
    clearScreen();
    printLine("Vendors of software and/or hardware can apply for a special Vendor");
    printLine("Membership in Morva.  Vendor Members have the opportunity to establish");
    printLine("a technical support conference for their wares; this conference is made");
    printLine("available to every Morva network system, providing the possibility of");
    printLine("worldwide coverage.  Vendor Membership is a special category, and many");
    printLine("of our normal admissions criteria are waived.  As a result of this,");
    printLine("however, Vendor Members are permitted to carry only a very few of the");
    printLine("hundreds of Morva conferences that are available to regular members.");
    blankLine();
}

}  // namespace

void titleScreen() {
    clearScreen();
    printLine("Morva Application Generator v.2.6");
    printLine(contactSettings.creditLine);
    printText("The Brackwater: ");
    printLine(contactSettings.homeBoardPhone);
    blankLine();
    printLine("You may hit the BREAK key at any time to exit from this program.");
    blankLine();
    pressAnyKey();
}

SectionOutcome introduction(ApplicationRecord& record) {
    std::optional<SectionOutcome> outcome;
    // The loop tests whether a pass came to any outcome, not which one. With "Y" and then "N",
    // gatePass returns belowMinimum, which ends the loop just as nextSection does.
    while (!(outcome = gatePass(record))) {
    }
    // The form step takes its file name from this field, so it has to be set before the form is
    // written. By now currentMember is "Y" or "N".
    if (!refused(*outcome)) record.formFileName = formFileNameFor(record.currentMember);
    return *outcome;
}

SectionOutcome applyingSysopQuestion(ApplicationRecord& record) {
    // Not validated: only a "N" stops the program.
    record.applyingSysop = askYesNo("Are you a sysop applying for membership in Morva (Y/N)");
    // The answer comes back folded, so "n" refuses too, while "MAYBE" goes on.
    return isNo(record.applyingSysop) ? refusedFor(RefusalKind::notApplicant) : nextSection;
}

void vendorScreen(ApplicationRecord& record, const ApplicationRecord& earlier) {
    // Each repeat offers the earlier form's answer again, not the unusable one just typed.
    do {
        vendorText();
        record.vendorApplicant = askYesNo("Are you applying for Vendor Membership in Morva (Y/N)",
                                          earlier.vendorApplicant);
    } while (!isYesOrNo(record.vendorApplicant));
    // After "N" the product is not asked for, and the earlier form's product is not carried into
    // the record.
    if (isYes(record.vendorApplicant)) {
        record.vendorProduct = promptLine("What software and/or hardware product do you market: ",
                                          earlier.vendorProduct);
    }
}

void welcomeScreen() {
    clearScreen();
    printLine("Thank you for your interest in Morva, the oldest echomail network of");
    printLine("PCBoard bulletin board systems (and now incorporating both Wildcat!");
    printLine("and RemoteAccess systems as well).  We take pride in the quality of our");
    printLine("member boards and in the professionalism of their sysops.");
    blankLine();
    printLine("Please note that by submitting your application for membership in Morva,");
    printLine("you agree that acceptance or rejection of your application will be at ");
    printLine("the sole discretion of Morva admissions.");
    blankLine();
    pressAnyKey();
}

void thanksScreen() {
    clearScreen();
    printLine("Thanks for taking the time to keep our records up to date.  Once you've");
    printLine("answered the questions, UPDATE.FRM will be generated for you.  All you have");
    printLine("to do is call the Brackwater and upload it as a comment to the");
    printLine("sysop, and our records will be updated.  Thanks again.");
    blankLine();
    // The wait keeps the text readable, since a later screen may clear it.
    pressAnyKey();
}

}  // namespace mvgen
