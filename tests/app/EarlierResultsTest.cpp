/*
 * Tests EarlierResults, which decides file by file, within one add, whether a result of an earlier
 * run is added, skipped or passed over. The mode chooses never, always or ask. In ask mode a
 * callback supplies the user's answer, and a to-all answer is remembered for the rest of that
 * object's life. The table-driven test feeds answers in order and checks both the decisions and
 * that every answer was used.
 */
#include "EarlierResults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Answer = EarlierResults::Answer;
using Decision = EarlierResults::Decision;

struct EarlierCase
{
    // mode is the AddFiles value; decisions has one entry per file, from two to four in the table.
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
        // Every name ends in ".lite.mp3", so each file is an earlier result and may trigger the
        // question.
        decisions.push_back(earlier.next(std::to_string(file) + ".lite.mp3", [&] {
            EXPECT_LT(asked, c.answers.size()) << "asked once too often, at file " << file;
            // Asking beyond the given answers fails the test and returns Other, so the loop still
            // completes.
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
    // first asks once for a and remembers YesToAll for b; second is a new object and asks again
    // for c, so asked ends at 2.
    EarlierResults first(3);
    first.next("a.lite.mp3", yesToAll);
    first.next("b.lite.mp3", yesToAll);
    EarlierResults second(3);
    EXPECT_EQ(second.next("c.lite.mp3", yesToAll), Decision::Add);
    EXPECT_EQ(asked, 2);
}

TEST(EarlierResultsTest, OtherFilesJoinWithoutAQuestionAndLeaveTheAnswerAlone)
{
    for (const std::uint8_t mode : { 1, 3, 4 }) {
        SCOPED_TRACE(mode);
        std::vector<std::string> asked;
        EarlierResults earlier(mode);
        std::vector<Decision> decisions;
        // Only a name that ends in ".lite.mp3", byte for byte, is a result of an earlier run, whether
        // or not the rest is UTF-8.
        for (const char *name :
            { "a.mp3", "x.lite.mp3", "X.LITE.MP3", "lite.mp3", "y.lite.mp3", "\xe9.lite.mp3" }) {
            // "X.LITE.MP3" and "lite.mp3" are not results: the first differs in case, and the
            // second lacks the dot before "lite".
            decisions.push_back(earlier.next(name, [&] {
                asked.push_back(name);
                return Answer::NoToAll;
            }));
        }
        // Mode 4 passes earlier results over, while modes 1 and 3 skip them; other names are added
        // in every mode.
        const Decision result = mode == 4 ? Decision::PassOver : Decision::Skip;
        EXPECT_EQ(decisions,
            (std::vector<Decision> { Decision::Add, result, Decision::Add, Decision::Add, result, result }));
        // Only x.lite.mp3 is asked about in mode 3; its NoToAll then skips y and the non-UTF-8
        // name without a question.
        EXPECT_EQ(asked, mode == 3 ? std::vector<std::string> { "x.lite.mp3" } : std::vector<std::string> {});
    }
}

} // namespace
