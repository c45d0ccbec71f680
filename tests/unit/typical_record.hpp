#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/application_record.hpp"

namespace mvgen::fixtures {

// The record as the interview leaves it after the typical run of
// tests/typical_run.tsv: a new applicant in Canada, The Lighthouse (not
// trademarked) on Wildcat! for 1 to 2 years, Hayes V-series as its only 9600
// baud modem, and a description of 62 characters.
inline ApplicationRecord typicalApplicantRecord() {
    ApplicationRecord record;
    record.docsRead = "Y";
    record.meetsMinimum = "Y";
    record.currentMember = "N";
    record.formFileName = "APPLY.FRM";
    record.applyingSysop = "Y";
    record.vendorApplicant = "N";
    record.inUsaOrCanada = "Y";
    record.sysopName = "Sam Sample";
    record.coSysopName = "Alex Sample";
    record.streetAddress = "12 Harbour Road";
    record.city = "Lakeview";
    record.stateProvince = "ON";
    record.postalCode = "X0X 0X0";
    record.homePhone = "(555) 555-0100";
    record.workPhone = "(555) 555-0101";
    record.personalConfirmed = "Y";
    record.trademarked = "N";
    record.thePrefix = "Y";
    record.bbsName = "Lighthouse";
    record.bbsCity = "Lakeview";
    record.bbsState = "ON";
    record.bbsPhone = "(555) 555-0142";
    record.nodeCount = "2";
    record.softwareChoice = 2;
    record.softwareName = "Wildcat!";
    record.operationChoice = 3;
    record.operationLength = "1 to 2 years";
    record.supportsHst = "N";
    record.supportsHayesUltra = "N";
    record.supportsHayesV = "Y";
    record.supportsOther9600 = "N";
    record.supports9600 = "Y";
    record.supports300 = "N";
    record.supports1200 = "Y";
    record.supports2400 = "Y";
    record.supportsV32 = "Y";
    record.supportsV32bis = "Y";
    record.supportsV42 = "Y";
    record.supportsV42bis = "Y";
    record.bbsConfirmed = "Y";
    record.description = "Lakeside chat, amateur radio files and local news echoes daily";
    return record;
}

// The form the typical run writes, as a fixed text.
inline constexpr std::string_view typicalApplicantForm =
    R"(****************************************************
*          PLEASE DO NOT EDIT THIS FORM!           *
* If you need to revise your answers, please rerun *
* MVGEN.EXE rather than using an external editor.  *
* Our parsing software will reject edited forms.   *
***************Created by MVGEN v.2.6***************
New Member Application
Sam Sample
Alex Sample
12 Harbour Road
Lakeview
ON
X0X 0X0
(555) 555-0100
(555) 555-0101
The
Lighthouse
Lakeview
ON
(555) 555-0142
2
Wildcat!
1 to 2 years
HST: N
HU: N
HV: Y
OT: N
300: N
1200: Y
2400: Y
9600: Y
V.32: Y
V.32B: Y
ER: Y
DC: Y
Lakeside chat, amateur radio files and local news echoe
)";

// Its lines, without their line ends.
inline std::vector<std::string> typicalApplicantFormLines() {
    std::vector<std::string> lines;
    std::string_view text = typicalApplicantForm;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The same board as a member's update: a member is not asked whether it
// applies or is a vendor, and names its hub.
inline ApplicationRecord typicalMemberRecord() {
    ApplicationRecord record = typicalApplicantRecord();
    record.currentMember = "Y";
    record.formFileName = "UPDATE.FRM";
    record.applyingSysop = "";
    record.vendorApplicant = "";
    record.hubName = "Harbour Hub";
    return record;
}

}  // namespace mvgen::fixtures
