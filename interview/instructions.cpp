/*
 * Tells the applicant how to send in the finished form, on two screens: by post first, then by
 * upload, with a signature after the second. The wording is built in. Only the form file name
 * comes from the record, and the addresses, phone numbers and administrator's name come from
 * contactSettings. The screens only print, and the record is left unchanged.
 */
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"
#include "record/contact_settings.hpp"

namespace mvgen {

namespace {

// Postal lines and the administrator's name stand under the fixed address
// lines, behind the same nine blanks.
void addressLine(std::string_view text) {
    printText("         ");
    printLine(text);
}

// Prompts for a key at its end but does not wait for one; the wait belongs to
// showSubmissionInstructions.
void postScreen(const ApplicationRecord& record) {
    clearScreen();
    printLine("Your application form has been completed, and is contained in the file");
    // The name must already be in the record. For a non-member formFileNameFor gives "APPLY.FRM",
    // so the line reads "APPLY.FRM.  You may submit this...".
    printText(record.formFileName);
    printLine(".  You may submit this to Morva Admissions in one of two ways:");
    printLine(" ");
    printLine(" (1) You can print out the form and mail it to Morva Admissions at one of");
    printLine("     two sites, depending on your location:");
    printLine(" ");
    printLine("     (A) Systems located in Europe and Africa can mail the form to:");
    printLine(" ");
    printLine("         Morva Admissions");
    printLine("         Fenmoor BBS, Ltd.");
    addressLine(contactSettings.europeMailLines[0]);
    addressLine(contactSettings.europeMailLines[1]);
    printLine(" ");
    printLine("     (B) Systems located in the rest of the world can mail the form to:");
    printLine(" ");
    addressLine(contactSettings.administratorName);
    printLine("         Morva Admissions Administrator");
    addressLine(contactSettings.worldMailLines[0]);
    addressLine(contactSettings.worldMailLines[1]);
    printLine(" ");
    printLine("Press any key to continue...");
}

// Starts at "(2)" because it carries on the numbering of postScreen.
void uploadScreen() {
    clearScreen();
    printLine(" (2) You can electronically upload the form to Morva Admissions at one of");
    printLine("     two sites, depending on your location:");
    printLine(" ");
    printLine("     (A) Systems located in Europe and Africa can upload the file as a");
    printText("         comment to Sysop at Fenmoor in the U.K.: ");
    // The sentence's full stop is printed separately, so the configured phone text needs none of
    // its own.
    printText(contactSettings.europeSitePhone);
    printLine(".");
    printLine(" ");
    printLine("     (B) Systems located in the rest of the world can upload the file as");
    printLine("         a comment to Sysop at The Brackwater in the U.S.A.:");
    printText("         ");
    printText(contactSettings.homeBoardPhone);
    printLine(".  For this purpose, you do not have to register as a");
    printLine("         user of The Brackwater.  Read the introductory screens,");
    printLine("         and when PCBoard asks if you want to register, answer NO.  You will");
    printLine("         then be able to leave a Comment to the Sysop, and upload the form");
    printLine("         into the comment.");
    printLine(" ");
    printLine("Thanks again for your interest in Morva!");
    printLine(" ");
}

}  // namespace

void showSubmissionInstructions(const ApplicationRecord& record) {
    postScreen(record);
    // Without this wait the clearScreen in uploadScreen would wipe the postal addresses before
    // they could be read.
    waitForKey();
    uploadScreen();
    // The signature is the last output: the cursor stays behind it.
    printText(std::string(contactSettings.administratorName) + ", Morva Admissions Administrator");
}

}  // namespace mvgen
