#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mvgen {

// Every answer of the interview and every value derived from the answers.
// One instance lives for the whole run; the sections fill it and apply the
// derivation rules themselves. Yes/no fields hold the folded answer as typed.
struct ApplicationRecord {
    std::string docsRead;
    std::string meetsMinimum;
    std::string currentMember;
    std::string formFileName;
    std::string applyingSysop;
    std::string vendorApplicant;
    std::string vendorProduct;
    std::string inUsaOrCanada;
    std::string sysopName;
    std::string coSysopName;
    std::string streetAddress;
    std::string city;
    std::string stateProvince;
    std::string postalCode;
    std::string homePhone;
    std::string workPhone;
    std::string personalConfirmed;
    std::string trademarked;
    std::string thePrefix;
    std::string bbsName;
    std::string bbsCity;
    std::string bbsState;
    std::string bbsPhone;
    std::string nodeCount;
    float softwareChoice = 0;
    std::string softwareName;
    float operationChoice = 0;
    std::string operationLength;
    std::string supportsHst;
    std::string supportsHayesUltra;
    std::string supportsHayesV;
    std::string supportsOther9600;
    std::string supports9600;
    std::string supports300;
    std::string supports1200;
    std::string supports2400;
    std::string supportsV32;
    std::string supportsV32bis;
    std::string supportsV42;
    std::string supportsV42bis;
    std::string bbsConfirmed;
    std::string description;
    std::string hubName;
};

// softwareName for the software menu's choices 1 to 3; choice 4 is refused.
inline constexpr std::array<std::string_view, 3> softwareNames{"PCBoard", "Wildcat!",
                                                               "RemoteAccess"};

// operationLength for the length menu's choices 2 to 7; choice 1 is refused.
inline constexpr std::array<std::string_view, 6> operationLengths{
    "6 months to 1 year", "1 to 2 years", "2 to 3 years",
    "3 to 4 years",       "4 to 5 years", "More than 5 years",
};

// The only test ever made on a yes/no field: the whole text against "Y".
inline bool isYes(const std::string& answer) { return answer == "Y"; }
inline bool isNo(const std::string& answer) { return answer == "N"; }
inline bool isYesOrNo(const std::string& answer) { return isYes(answer) || isNo(answer); }

}  // namespace mvgen
