#include <string>
#include <string_view>

#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"
#include "record/derivation_rules.hpp"

namespace mvgen {

namespace {

// Modem answers are not validated: whatever is typed is kept folded, and
// only an exact "Y" counts as yes wherever one is tested.
void askModemFamilies(ApplicationRecord& record, const ApplicationRecord& earlier) {
    record.supportsHst =
        askYesNo("Does your system support US Robotics HST or HST Dual Standard modems (Y/N)",
                 earlier.supportsHst);
    record.supportsHayesUltra =
        askYesNo("Does your system support Hayes Ultra modems (Y/N)", earlier.supportsHayesUltra);
    record.supportsHayesV =
        askYesNo("Does your system support Hayes V-series modems (Y/N)", earlier.supportsHayesV);
    record.supportsOther9600 =
        askYesNo("Does your system support another type of 9600 baud modem (Y/N)",
                 earlier.supportsOther9600);
    record.supports9600 = nineSixtyAnswer(record);
}

void askSpeeds(ApplicationRecord& record, const ApplicationRecord& earlier) {
    record.supports300 =
        askYesNo("Does your system support operation at 300 baud (Y/N)", earlier.supports300);
    record.supports1200 =
        askYesNo("Does your system support operation at 1200 baud (Y/N)", earlier.supports1200);
    record.supports2400 =
        askYesNo("Does your system support operation at 2400 baud (Y/N)", earlier.supports2400);
    // Without a 9600 baud modem the V.32 answers of an earlier pass stay.
    if (isYes(record.supports9600)) {
        record.supportsV32 =
            askYesNo("Does your modem support V.32 connects (Y/N)", earlier.supportsV32);
        record.supportsV32bis =
            askYesNo("Does your modem support V.32bis connects (Y/N)", earlier.supportsV32bis);
    }
    record.supportsV42 =
        askYesNo("Does your modem support V.42/MNP error correction (Y/N)", earlier.supportsV42);
    record.supportsV42bis = askYesNo("Does your modem support V.42bis/MNP-5 data compression (Y/N)",
                                     earlier.supportsV42bis);
}

void markLine(std::string_view label, const std::string& answer) {
    labelled(label, yesNoMark(answer));
}

void showBoardData(const ApplicationRecord& record) {
    clearScreen();
    printText("           BBS Name: ");
    if (isYes(record.thePrefix)) printText("The ");
    printLine(record.bbsName);
    labelled("           BBS City: ", record.bbsCity);
    labelled("          BBS State: ", record.bbsState);
    labelled("      BBS Phone No.: ", record.bbsPhone);
    labelled("         # of Nodes: ", record.nodeCount);
    labelled("       BBS Software: ", record.softwareName);
    labelled("Length of Operation: ", record.operationLength);
    blankLine();
    markLine("Supports HST/HST Dual Standard Modems: ", record.supportsHst);
    markLine("          Supports Hayes Ultra Modems: ", record.supportsHayesUltra);
    markLine("       Supports Hayes V-series Modems: ", record.supportsHayesV);
    markLine("      Supports Other 9600 baud Modems: ", record.supportsOther9600);
    blankLine();
    markLine("              Supports 300 baud callers: ", record.supports300);
    markLine("             Supports 1200 baud callers: ", record.supports1200);
    markLine("             Supports 2400 baud callers: ", record.supports2400);
    markLine("             Supports 9600 baud callers: ", record.supports9600);
    markLine("               Supports V.32 modulation: ", record.supportsV32);
    markLine("            Supports V.32bis modulation: ", record.supportsV32bis);
    markLine("     Supports V.42/MNP error correction: ", record.supportsV42);
    markLine("Supports V.42bis/MNP-5 data compression: ", record.supportsV42bis);
    blankLine();
}

}  // namespace

void modemSection(ApplicationRecord& record, const ApplicationRecord& earlier) {
    // Continues below the menu screen without clearing it.
    blankLine();
    askModemFamilies(record, earlier);
    blankLine();
    askSpeeds(record, earlier);
    blankLine();
    pressAnyKey();
}

bool boardReview(ApplicationRecord& record) {
    do {
        showBoardData(record);
        record.bbsConfirmed = askYesNo("Is the above information correct (Y/N)");
    } while (!isYesOrNo(record.bbsConfirmed));
    if (isNo(record.bbsConfirmed)) return false;
    blankLine();
    pressAnyKey();
    return true;
}

void listingSection(ApplicationRecord& record, const ApplicationRecord& earlier) {
    clearScreen();
    printLine("You can enter an optional string (up to 55 characters) to describe your");
    printLine("system.  This description will appear in the Morva membership listing.");
    // The ruler stands above the first 55 characters typed after the prompt.
    printLine("             <----------------------------------------------------->");
    record.description = promptLine("Description: ", earlier.description);
    blankLine();
    if (isYes(record.currentMember)) {
        record.hubName = promptLine("Enter the name of the Morva hub you currently connect to: ",
                                    earlier.hubName);
    }
}

}  // namespace mvgen
