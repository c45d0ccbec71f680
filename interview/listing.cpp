/*
 * Asks for the free-text listing description and, from members only, the hub name, storing both in
 * the record unchecked.
 */
#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"

namespace mvgen {

void listingSection(ApplicationRecord& record, const ApplicationRecord& earlier) {
    clearScreen();
    printLine("You can enter an optional string (up to 55 characters) to describe your");
    printLine("system.  This description will appear in the Morva membership listing.");
    // The ruler stands above the first 55 characters typed after the prompt.
    printLine("             <----------------------------------------------------->");
    record.description = promptLine("Description: ", earlier.description);
    blankLine();
    // The gate has already settled currentMember as "Y" or "N". For "N" the hub question is
    // skipped and hubName keeps its value, empty in a fresh record.
    if (isYes(record.currentMember)) {
        record.hubName = promptLine("Enter the name of the Morva hub you currently connect to: ",
                                    earlier.hubName);
    }
}

}  // namespace mvgen
