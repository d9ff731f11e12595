#include "EncoderOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

struct MappingCase
{
    const char *name;
    int item;
    char modeLetter;
    int niceValue;
};

void PrintTo(const MappingCase &c, std::ostream *os)
{
    *os << c.name;
}

class OptionMappingTest : public testing::TestWithParam<MappingCase>
{
};

TEST_P(OptionMappingTest, ModeLetterAndNiceValue)
{
    const MappingCase &c = GetParam();
    EXPECT_EQ(ModeLetter(c.item), c.modeLetter);
    EXPECT_EQ(NiceValue(c.item), c.niceValue);
}

// Channel-mode items 0-2 are auto, stereo, mono; priority items 0-3 are above normal, normal,
// below normal, idle. Anything else falls back to auto and normal.
INSTANTIATE_TEST_SUITE_P(Items, OptionMappingTest,
    testing::Values(MappingCase { "Item0", 0, 'a', -5 }, MappingCase { "Item1", 1, 's', 0 },
        MappingCase { "Item2", 2, 'm', 10 }, MappingCase { "Item3", 3, 'a', 19 },
        MappingCase { "Item4", 4, 'a', 0 }, MappingCase { "Negative", -1, 'a', 0 },
        MappingCase { "Largest", INT_MAX, 'a', 0 }, MappingCase { "Smallest", INT_MIN, 'a', 0 }),
    [](const testing::TestParamInfo<MappingCase> &info) { return info.param.name; });

} // namespace

#include "EncoderJobs.h"

#include <sched.h>

namespace {

// The automatic choice follows the processors this process may run on, not those of the machine.
TEST(EncoderJobsTest, FollowsTheSettingOrTheProcessorsAllowed)
{
    cpu_set_t before;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const int automaticOnOne = EncoderJobs(0);
    const int outOfRangeOnOne = EncoderJobs(17);
    ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);

    EXPECT_EQ(automaticOnOne, 1);
    EXPECT_EQ(outOfRangeOnOne, 1);
    EXPECT_EQ(EncoderJobs(0), CPU_COUNT(&before));
    EXPECT_EQ(EncoderJobs(-3), CPU_COUNT(&before));
    for (int jobs = 1; jobs <= MaxEncoderJobs; ++jobs)
        EXPECT_EQ(EncoderJobs(jobs), jobs);
}

} // namespace
