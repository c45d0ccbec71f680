#pragma once

#include <string>

namespace mvgen {

// Every answer of the interview and every value derived from the answers.
// One instance lives for the whole run; the sections fill it, applying the
// rules of derivation_rules.hpp. Yes/no fields hold the folded answer as typed.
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

// The only test ever made on a yes/no field: the whole text against "Y".
inline bool isYes(const std::string& answer) { return answer == "Y"; }
inline bool isNo(const std::string& answer) { return answer == "N"; }
inline bool isYesOrNo(const std::string& answer) { return isYes(answer) || isNo(answer); }

}  // namespace mvgen
