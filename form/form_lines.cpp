#include <string>
#include <vector>

#include "console/editor/text.hpp"
#include "form/form.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

std::string formType(const ApplicationRecord& record) {
    if (isYes(record.vendorApplicant)) return "Vendor Application";
    if (isYes(record.currentMember)) return "Member Update Application";
    return "New Member Application";
}

// The prefix answer wins over the trademark: a board section run again with
// a trademark keeps the earlier prefix answer, as the board review showed.
std::string prefixMarker(const ApplicationRecord& record) {
    if (isYes(record.thePrefix)) return "The";
    if (isYes(record.trademarked)) return "tm";
    return " ";
}

}  // namespace

std::vector<std::string> formLines(const ApplicationRecord& record) {
    std::vector<std::string> lines{
        "****************************************************",
        "*          PLEASE DO NOT EDIT THIS FORM!           *",
        "* If you need to revise your answers, please rerun *",
        "* MVGEN.EXE rather than using an external editor.  *",
        "* Our parsing software will reject edited forms.   *",
        "***************Created by MVGEN v.2.6***************",
        formType(record),
        record.sysopName,
        record.coSysopName,
        record.streetAddress,
        record.city,
        record.stateProvince,
        record.postalCode,
        record.homePhone,
        record.workPhone,
        prefixMarker(record),
        record.bbsName,
        record.bbsCity,
        record.bbsState,
        record.bbsPhone,
        record.nodeCount,
        record.softwareName,
        record.operationLength,
        // Capabilities carry the stored answers, not the review's Y/N marks.
        "HST: " + record.supportsHst,
        "HU: " + record.supportsHayesUltra,
        "HV: " + record.supportsHayesV,
        "OT: " + record.supportsOther9600,
        "300: " + record.supports300,
        "1200: " + record.supports1200,
        "2400: " + record.supports2400,
        "9600: " + record.supports9600,
        "V.32: " + record.supportsV32,
        "V.32B: " + record.supportsV32bis,
        "ER: " + record.supportsV42,
        "DC: " + record.supportsV42bis,
        // A multi-byte character is kept whole or not at all.
        std::string(firstCharacters(record.description, formDescriptionLength)),
    };
    if (isYes(record.currentMember)) lines.push_back(record.hubName);
    if (isYes(record.vendorApplicant)) lines.push_back(record.vendorProduct);
    return lines;
}

}  // namespace mvgen
