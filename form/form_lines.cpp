#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor/text.hpp"
#include "form/form_layout.hpp"
#include "form/form_lines.hpp"
#include "record/application_record.hpp"

namespace mvgen {

namespace {

std::string_view formType(const ApplicationRecord& record) {
    if (isYes(record.vendorApplicant)) return vendorFormType;
    if (isYes(record.currentMember)) return memberFormType;
    return newMemberFormType;
}

// The prefix answer wins over the trademark: a board section run again with
// a trademark keeps the earlier prefix answer, as the board review showed.
std::string_view prefixMarker(const ApplicationRecord& record) {
    if (isYes(record.thePrefix)) return prefixMarkerThe;
    if (isYes(record.trademarked)) return prefixMarkerTrademark;
    return prefixMarkerNone;
}

}  // namespace

std::vector<std::string> formLines(const ApplicationRecord& record, TextRules rules) {
    std::vector<std::string> lines(formHeaderLines.begin(), formHeaderLines.end());
    lines.reserve(longFormLines);
    lines.emplace_back(formType(record));
    for (const AnswerField field : personalLines) lines.push_back(record.*field);
    lines.emplace_back(prefixMarker(record));
    for (const AnswerField field : boardLines) lines.push_back(record.*field);
    lines.push_back(record.softwareName);
    lines.push_back(record.operationLength);
    for (const CapabilityLine& capability : capabilityLines) {
        std::string line(capability.key);
        line += record.*capability.field;
        lines.push_back(std::move(line));
    }
    lines.push_back(record.description);
    if (isYes(record.currentMember)) lines.push_back(record.hubName);
    if (isYes(record.vendorApplicant)) lines.push_back(record.vendorProduct);
    // A multi-byte character is kept whole or not at all, and so is one
    // with its combining characters. A cut by bytes, for single-byte text,
    // keeps at most 55 characters by any rules.
    std::string& description = lines[descriptionLine - 1];
    description.resize(
        firstCharacters(formTextRules(rules, lines), description, formDescriptionLength).size());
    return lines;
}

TextRules formTextRules(TextRules rules, const std::vector<std::string>& lines) {
    if (!readsUtf8(rules)) return rules;
    for (const std::string& line : lines) {
        if (!isUtf8Text(line)) return TextRules::singleByte;
    }
    return rules;
}

}  // namespace mvgen
