#pragma once

// The rules that derive fields of the record from other answers, kept in
// one place: the interview applies them as the answers come, and the form
// reader applies them, or checks them, when a form is read back.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/application_record.hpp"

namespace mvgen {

// softwareName for the software menu's choices 1 to 3; choice 4, the
// menu's last line, is refused.
inline constexpr float firstSoftwareChoice = 1.0f;
inline constexpr std::array<std::string_view, 3> softwareNames{"PCBoard", "Wildcat!",
                                                               "RemoteAccess"};
inline constexpr std::string_view refusedSoftwareChoice = "All others";

// operationLength for the length menu's choices 2 to 7; choice 1, the
// menu's first line, is refused.
inline constexpr float firstOperationChoice = 2.0f;
inline constexpr std::array<std::string_view, 6> operationLengths{
    "6 months to 1 year", "1 to 2 years", "2 to 3 years",
    "3 to 4 years",       "4 to 5 years", "More than 5 years",
};
inline constexpr std::string_view refusedOperationChoice = "Less than 6 months";

namespace detail {

// A menu answer names a choice only when it equals the choice's number
// exactly: 2.5 names none.
template <std::size_t count>
std::optional<std::string_view> nameOfChoice(const std::array<std::string_view, count>& names,
                                             float first, float choice) {
    for (std::size_t index = 0; index < count; ++index) {
        if (choice == first + static_cast<float>(index)) return names[index];
    }
    return std::nullopt;
}

template <std::size_t count>
std::optional<float> choiceOfName(const std::array<std::string_view, count>& names, float first,
                                  std::string_view name) {
    for (std::size_t index = 0; index < count; ++index) {
        if (name == names[index]) return first + static_cast<float>(index);
    }
    return std::nullopt;
}

}  // namespace detail

// The name a menu answer gives; none for an answer that matches no named
// choice, which leaves the field as it was.
inline std::optional<std::string_view> softwareNameOf(float choice) {
    return detail::nameOfChoice(softwareNames, firstSoftwareChoice, choice);
}
inline std::optional<std::string_view> operationLengthOf(float choice) {
    return detail::nameOfChoice(operationLengths, firstOperationChoice, choice);
}

// The menu answer that gives a name; none for a name of no choice.
inline std::optional<float> softwareChoiceOf(std::string_view name) {
    return detail::choiceOfName(softwareNames, firstSoftwareChoice, name);
}
inline std::optional<float> operationChoiceOf(std::string_view name) {
    return detail::choiceOfName(operationLengths, firstOperationChoice, name);
}

// supports9600: "Y" when at least one of the four 9600 baud modem families
// is "Y", otherwise "N".
inline bool anyNineSixtyFamily(const ApplicationRecord& record) {
    return isYes(record.supportsHst) || isYes(record.supportsHayesUltra) ||
           isYes(record.supportsHayesV) || isYes(record.supportsOther9600);
}
inline std::string_view nineSixtyAnswer(const ApplicationRecord& record) {
    return anyNineSixtyFamily(record) ? "Y" : "N";
}

// formFileName: a member files an update, everyone else an application.
inline std::string_view formFileNameFor(const std::string& currentMember) {
    return isYes(currentMember) ? "UPDATE.FRM" : "APPLY.FRM";
}

}  // namespace mvgen
