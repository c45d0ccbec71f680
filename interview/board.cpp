#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "interview/dialogue.hpp"
#include "interview/interview.hpp"
#include "record/application_record.hpp"
#include "record/derivation_rules.hpp"

namespace mvgen {

namespace {

// The trademark and 'The' questions; false when either answer is unusable,
// which starts the board section again from the trademark question.
bool askNameForm(ApplicationRecord& record, const ApplicationRecord& earlier) {
    clearScreen();
    printLine("The following section asks for some information about your BBS... ");
    blankLine();
    record.trademarked =
        askYesNo("Is there a trademark associated with your BBS name (Y/N)", earlier.trademarked);
    // The next attempt is again offered the answer from earlier, not the unusable one just stored.
    if (!isYesOrNo(record.trademarked)) return false;
    // A trademarked name is entered in full, so the prefix question is left
    // out and an earlier prefix answer stays in the record.
    if (isYes(record.trademarked)) return true;

    record.thePrefix =
        askYesNo("Does your BBS name begin with the prefix 'The' (Y/N)", earlier.thePrefix);
    if (!isYesOrNo(record.thePrefix)) return false;
    blankLine();
    printLine("Enter your BBS name.  Unless the name is trademarked, please exclude");
    printLine("the prefix 'The' as it will be added automatically depending on your");
    printLine("answer to the above question.  For example, 'The Shanty' would be");
    printLine("entered as 'Shanty', while 'The Shanty (tm)' would be entered as 'The");
    printLine("Shanty (tm)'.");
    return true;
}

// Nothing here can fail or repeat: each answer is stored as promptLine returns it, and the phone
// format is only a hint. That hint depends on inUsaOrCanada, which is not asked here and must
// already be in the record.
void askBoardIdentity(ApplicationRecord& record, const ApplicationRecord& earlier) {
    blankLine();
    record.bbsName = promptLine("BBS Name: ", earlier.bbsName);
    record.bbsCity = promptLine("BBS City: ", earlier.bbsCity);
    record.bbsState = promptLine("BBS State: ", earlier.bbsState);
    if (isYes(record.inUsaOrCanada)) {
        printLine("Please input your phone number using the following format:");
        // Stands above the first character typed after "BBS Phone No.: ".
        printLine("               (xxx) xxx-xxxx");
    }
    record.bbsPhone = promptLine("BBS Phone No.: ", earlier.bbsPhone);
    record.nodeCount = promptLine("No. of Nodes: ", earlier.nodeCount);
}

// A menu line: its number in brackets, then the choice's name, behind the
// menu's indent.
struct MenuLayout {
    std::string_view indent;
    std::string_view gap;  // between the number and the name
};

constexpr MenuLayout softwareMenuLayout{"                       ", "  "};
constexpr MenuLayout operationMenuLayout{"                              ", " "};

void printMenuLine(const MenuLayout& layout, float choice, std::string_view name) {
    std::string line(layout.indent);
    line += "(" + std::to_string(static_cast<int>(choice)) + ")";
    line += layout.gap;
    line += name;
    printLine(line);
}

// The menus' lines come from the names the choices give (derivation_rules.hpp),
// and the refused choice's line stands where its number puts it.
void printSoftwareMenu() {
    float choice = firstSoftwareChoice;
    for (std::string_view name : softwareNames) printMenuLine(softwareMenuLayout, choice++, name);
    printMenuLine(softwareMenuLayout, choice, refusedSoftwareChoice);
}

void printOperationMenu() {
    printMenuLine(operationMenuLayout, firstOperationChoice - 1.0f, refusedOperationChoice);
    float choice = firstOperationChoice;
    for (std::string_view name : operationLengths)
        printMenuLine(operationMenuLayout, choice++, name);
}

bool outside(float choice, float lowest, float highest) {
    return choice < lowest || choice > highest;
}

// Menu answers are real numbers: an answer in range that is no whole number
// matches no choice and leaves the derived field as it was. None for an
// answer out of range, which shows the whole menu screen again.
std::optional<SectionOutcome> askSoftware(ApplicationRecord& record,
                                          const ApplicationRecord& earlier) {
    clearScreen();
    printLine("Enter the number corresponding to your BBS Software: ");
    printSoftwareMenu();
    record.softwareChoice =
        promptNumber("BBS software (1 - 4)", menuNumberText(earlier.softwareChoice));
    if (outside(record.softwareChoice, 1.0f, 4.0f)) return std::nullopt;
    if (const auto name = softwareNameOf(record.softwareChoice)) record.softwareName = *name;
    if (record.softwareChoice == 4.0f) return refusedFor(RefusalKind::unsupportedSoftware);
    return nextSection;
}

std::optional<SectionOutcome> askOperationLength(ApplicationRecord& record,
                                                 const ApplicationRecord& earlier) {
    blankLine();
    printLine("Enter the number corresponding to the length of operation of your system");
    printText("at its current location and using ");
    printText(record.softwareName);
    printLine(":");
    printOperationMenu();
    record.operationChoice =
        promptNumber("Length of Operation (1 - 7)", menuNumberText(earlier.operationChoice));
    if (outside(record.operationChoice, 1.0f, 7.0f)) return std::nullopt;
    if (record.operationChoice == 1.0f) return refusedFor(RefusalKind::tooYoung);
    if (const auto length = operationLengthOf(record.operationChoice)) {
        record.operationLength = *length;
    }
    return nextSection;
}

void markLine(std::string_view label, const std::string& answer) {
    labelled(label, yesNoMark(answer));
}

// The modem, speed and protocol answers printed here are not asked by boardSection, so they must
// be in the record before the review. Labels are padded to equal width within each block, which
// lines up the answers.
void showBoardData(const ApplicationRecord& record) {
    clearScreen();
    printText("           BBS Name: ");
    // The prefix is stored apart from the name and joined only for display: a yes with 'Shanty'
    // prints 'The Shanty'.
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

SectionOutcome menuScreen(ApplicationRecord& record, const ApplicationRecord& earlier) {
    // Either answer out of range shows the whole menu screen again.
    for (;;) {
        const std::optional<SectionOutcome> software = askSoftware(record, earlier);
        if (!software) continue;
        if (refused(*software)) return *software;
        if (const std::optional<SectionOutcome> length = askOperationLength(record, earlier))
            return *length;
    }
}

SectionOutcome boardSection(ApplicationRecord& record, const ApplicationRecord& earlier) {
    while (!askNameForm(record, earlier)) {
    }
    askBoardIdentity(record, earlier);
    return menuScreen(record, earlier);
}

// Returns true once the user confirms and presses a key, and false at once on a no. It changes
// nothing but bbsConfirmed, so correcting the data is left to the caller.
bool boardReview(ApplicationRecord& record) {
    // An answer that is neither yes nor no redraws the whole summary, because showBoardData starts
    // by clearing the screen.
    do {
        showBoardData(record);
        record.bbsConfirmed = askYesNo("Is the above information correct (Y/N)");
    } while (!isYesOrNo(record.bbsConfirmed));
    if (isNo(record.bbsConfirmed)) return false;
    blankLine();
    pressAnyKey();
    return true;
}

}  // namespace mvgen
