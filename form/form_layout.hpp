#pragma once

// The fixed texts of the form, shared by its writer and its reader.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "record/application_record.hpp"

namespace mvgen {

// Lines 1 to 6.
inline constexpr std::array<std::string_view, 6> formHeaderLines{
    "****************************************************",
    "*          PLEASE DO NOT EDIT THIS FORM!           *",
    "* If you need to revise your answers, please rerun *",
    "* MVGEN.EXE rather than using an external editor.  *",
    "* Our parsing software will reject edited forms.   *",
    "***************Created by MVGEN v.2.6***************",
};

// Line 7.
inline constexpr std::string_view vendorFormType = "Vendor Application";
inline constexpr std::string_view memberFormType = "Member Update Application";
inline constexpr std::string_view newMemberFormType = "New Member Application";

// Line 16: the board's name takes the prefix, was entered in full as
// trademarked, or neither.
inline constexpr std::string_view prefixMarkerThe = "The";
inline constexpr std::string_view prefixMarkerTrademark = "tm";
inline constexpr std::string_view prefixMarkerNone = " ";

// The answers as typed, one a line: lines 8 to 15, and 17 to 21.
using AnswerField = std::string ApplicationRecord::*;
inline constexpr std::size_t firstPersonalLine = 8;
inline constexpr std::array<AnswerField, 8> personalLines{
    &ApplicationRecord::sysopName,     &ApplicationRecord::coSysopName,
    &ApplicationRecord::streetAddress, &ApplicationRecord::city,
    &ApplicationRecord::stateProvince, &ApplicationRecord::postalCode,
    &ApplicationRecord::homePhone,     &ApplicationRecord::workPhone,
};
inline constexpr std::size_t firstBoardLine = 17;
inline constexpr std::array<AnswerField, 5> boardLines{
    &ApplicationRecord::bbsName,  &ApplicationRecord::bbsCity,   &ApplicationRecord::bbsState,
    &ApplicationRecord::bbsPhone, &ApplicationRecord::nodeCount,
};

// Lines 24 to 35: a key, then the stored answer (not the review's Y/N mark).
struct CapabilityLine {
    std::string_view key;
    AnswerField field;
};
inline constexpr std::size_t firstCapabilityLine = 24;
inline constexpr std::array<CapabilityLine, 12> capabilityLines{{
    {"HST: ", &ApplicationRecord::supportsHst},
    {"HU: ", &ApplicationRecord::supportsHayesUltra},
    {"HV: ", &ApplicationRecord::supportsHayesV},
    {"OT: ", &ApplicationRecord::supportsOther9600},
    {"300: ", &ApplicationRecord::supports300},
    {"1200: ", &ApplicationRecord::supports1200},
    {"2400: ", &ApplicationRecord::supports2400},
    {"9600: ", &ApplicationRecord::supports9600},
    {"V.32: ", &ApplicationRecord::supportsV32},
    {"V.32B: ", &ApplicationRecord::supportsV32bis},
    {"ER: ", &ApplicationRecord::supportsV42},
    {"DC: ", &ApplicationRecord::supportsV42bis},
}};

// Line numbers, from 1.
inline constexpr std::size_t formTypeLine = 7;
inline constexpr std::size_t prefixMarkerLine = 16;
inline constexpr std::size_t softwareLine = 22;
inline constexpr std::size_t operationLine = 23;
inline constexpr std::size_t nineSixtyLine = 31;
inline constexpr std::size_t descriptionLine = 36;
// A new member's form ends with the description; a member's and a vendor's
// have one more line, the hub or the product.
inline constexpr std::size_t shortFormLines = 36;
inline constexpr std::size_t longFormLines = 37;

}  // namespace mvgen
