#include <string>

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

}  // namespace mvgen
