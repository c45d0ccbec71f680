#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/answers.hpp"
#include "interview/dialogue.hpp"

namespace mvgen {
namespace {

// An earlier yes/no answer starts the prompt as a text that the answer item
// reads back as exactly that answer, so that Enter keeps it.
TEST(AnswerItemText, ReadsBackAsTheEarlierAnswer) {
    struct Case {
        std::string answer;
        std::string text;
    };
    const std::vector<Case> cases{
        {"", ""},
        {"Y", "Y"},
        {"YES", "YES"},
        {"A\"B", "A\"B"},
        // A comma or blanks at either end only come back quoted.
        {"A,B", "\"A,B\""},
        {"  Y", "\"  Y\""},
        {"Y  ", "\"Y  \""},
        // No answer item starts with a quote: such an answer cannot come back.
        {"\"A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(answerItemText(c.answer), c.text);
        if (c.text.empty() && !c.answer.empty()) continue;
        const AnswerItem item = parseAnswerItem(answerItemText(c.answer));
        EXPECT_EQ(item.verdict, LineVerdict::accepted);
        EXPECT_EQ(item.item, c.answer);
    }
}

// A menu the earlier form gave no choice for starts empty: a "0" there
// would be refused again at every Enter.
TEST(MenuNumberText, NoChoiceStartsEmpty) {
    EXPECT_EQ(menuNumberText(0), "");
    EXPECT_EQ(menuNumberText(3), "3");
}

}  // namespace
}  // namespace mvgen
