#pragma once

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
