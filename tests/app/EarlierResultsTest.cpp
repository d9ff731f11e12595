#include "EarlierResults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Answer = EarlierResults::Answer;
using Decision = EarlierResults::Decision;

struct EarlierCase
{
    const char *name;
    std::uint8_t mode;
    std::vector<Answer> answers; // the user's, in the order asked
    std::vector<Decision> decisions; // for four results of earlier runs in one add
};

void PrintTo(const EarlierCase &c, std::ostream *os)
{
    *os << c.name;
}

class EarlierResultsTest : public testing::TestWithParam<EarlierCase>
{
};

TEST_P(EarlierResultsTest, DecidesFileByFile)
{
    const EarlierCase &c = GetParam();
    EarlierResults earlier(c.mode);
    std::size_t asked = 0;
    std::vector<Decision> decisions;
    for (std::size_t file = 0; file < c.decisions.size(); ++file) {
        decisions.push_back(earlier.next([&] {
            EXPECT_LT(asked, c.answers.size()) << "asked once too often, at file " << file;
            return asked < c.answers.size() ? c.answers[asked++] : Answer::Other;
        }));
    }
    EXPECT_EQ(decisions, c.decisions);
    EXPECT_EQ(asked, c.answers.size()) << "every answer given was asked for";
}

INSTANTIATE_TEST_SUITE_P(Modes, EarlierResultsTest,
    testing::Values(
        EarlierCase { "NeverAsksAndSkips", 1, {}, { Decision::Skip, Decision::Skip, Decision::Skip } },
        EarlierCase { "AlwaysAddsWithoutAsking", 2, {}, { Decision::Add, Decision::Add, Decision::Add } },
        EarlierCase { "YesToAllHoldsForTheRest", 3, { Answer::YesToAll },
            { Decision::Add, Decision::Add, Decision::Add, Decision::Add } },
        EarlierCase { "NoToAllHoldsForTheRest", 3, { Answer::NoToAll },
            { Decision::Skip, Decision::Skip, Decision::Skip } },
        EarlierCase { "YesAndNoAreAskedEachTime", 3, { Answer::Yes, Answer::No, Answer::Yes },
            { Decision::Add, Decision::Skip, Decision::Add } },
        EarlierCase { "NoThenYesToAll", 3, { Answer::No, Answer::YesToAll },
            { Decision::Skip, Decision::Add, Decision::Add, Decision::Add } },
        EarlierCase { "YesThenNoToAll", 3, { Answer::Yes, Answer::NoToAll },
            { Decision::Add, Decision::Skip, Decision::Skip } },
        // An answer that is none of the four passes the file over and is not remembered.
        EarlierCase { "OtherAnswerPassesOverAndAsksAgain", 3, { Answer::Other, Answer::Yes },
            { Decision::PassOver, Decision::Add } },
        EarlierCase { "ModeZeroPassesOver", 0, {}, { Decision::PassOver, Decision::PassOver } },
        EarlierCase { "ModeFourPassesOver", 4, {}, { Decision::PassOver, Decision::PassOver } }),
    [](const testing::TestParamInfo<EarlierCase> &info) { return std::string(info.param.name); });

TEST(EarlierResultsTest, EachAddStartsWithoutARememberedAnswer)
{
    int asked = 0;
    const auto yesToAll = [&] {
        ++asked;
        return Answer::YesToAll;
    };
    EarlierResults first(3);
    first.next(yesToAll);
    first.next(yesToAll);
    EarlierResults second(3);
    EXPECT_EQ(second.next(yesToAll), Decision::Add);
    EXPECT_EQ(asked, 2);
}

} // namespace
