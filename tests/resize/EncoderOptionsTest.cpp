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
    EXPECT_EQ(ModeLetter(ChannelModeOfItem(c.item)), c.modeLetter);
    EXPECT_EQ(NiceValue(PriorityOfItem(c.item)), c.niceValue);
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
