/*
 * Checks that preset indexes map to their bitrates and that EstimateText shows the right text for
 * each outcome. The outcomes are a missing file, a source without a usable header, or an estimate,
 * which is shown in megabytes or kilobytes with the given decimal separator.
 */
#include "EstimateSize.h"
#include "BitratePresets.h"

#include <gtest/gtest.h>

namespace {

TEST(PresetBitrateTest, MapsEveryPresetAndNothingElse)
{
    const int expected[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 };
    // Indexes 0 to 12 give the thirteen preset bitrates; -1 and 13, just outside, give 0.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(PresetBitrate(i), expected[i]) << "index " << i;
    EXPECT_EQ(PresetBitrate(-1), 0);
    EXPECT_EQ(PresetBitrate(13), 0);
    EXPECT_EQ(BitratePresets.front().text, "32kbit 11025Hz");
    EXPECT_EQ(BitratePresets[5].text, "80kbit 32000Hz");
    EXPECT_EQ(BitratePresets.back().text, "256kbit 44100Hz");
}

// One call to EstimateText and the exact string it must return, trailing spaces included.
struct TextCase
{
    const char *name;
    EstimateOutcome outcome;
    // Three figures; only the second, the result's bytes, reaches the text, as the SinglePrecision
    // case shows with the other two at zero.
    SizeEstimate estimate;
    // Decimal separator. With a comma the figure is cut to two decimals; with a point every digit
    // shows.
    const char *separator;
    // For example, 3,125,000 / 1,048,576 = 2.98023223876953 Mb, shown as 2,98 with a comma.
    // Likewise 875,000 / 1,024 = 854.4921875 Kb, and 3,221,225,472 bytes, beyond 32-bit range, is
    // 3072 Mb.
    const char *text;
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

class EstimateTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(EstimateTextTest, ShowsTheResultOrWhyThereIsNone)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(EstimateText(c.outcome, c.estimate, c.separator), c.text);
}

// Only the result's bytes make the text; the source and the encoder's output do not show.
INSTANTIATE_TEST_SUITE_P(Estimates, EstimateTextTest,
    testing::Values(TextCase { "MissingFile", EstimateOutcome::Missing, { 5'000'000, 0, 0 }, ".", "0" },
        TextCase { "NoHeader", EstimateOutcome::NoHeader, { 5'000'000, 0, 0 }, ".", "错误 " },
        TextCase { "FiguresOfAMissingFileDoNotShow", EstimateOutcome::Missing, { 1, 2, 3 }, ".", "0" },
        TextCase { "MegabytesWithPoint", EstimateOutcome::Estimated, { 5'000'000, 3'125'000, 3'300'000 }, ".",
            "2.98023223876953 Mb" },
        TextCase { "MegabytesWithComma", EstimateOutcome::Estimated, { 5'000'000, 3'125'000, 3'300'000 }, ",",
            "2,98 Mb" },
        TextCase { "KilobytesWithComma", EstimateOutcome::Estimated, { 3'000'000, 875'000, 875'000 }, ",",
            "854,49 Kb" },
        TextCase { "KilobytesWithPoint", EstimateOutcome::Estimated, { 3'000'000, 875'000, 875'000 }, ".",
            "854.4921875 Kb" },
        TextCase { "NothingEstimated", EstimateOutcome::Estimated, { 0, 0, 0 }, ".", "0 字节 " },
        // Rounded once to single precision: 16,777,217 becomes 16,777,216 = 16 Mb exactly.
        TextCase { "SinglePrecision", EstimateOutcome::Estimated, { 0, 16'777'217, 0 }, ".", "16 Mb" },
        TextCase { "BeyondTwoGigabytes", EstimateOutcome::Estimated,
            { 6'442'450'944, 3'221'225'472, 3'221'225'472 }, ".", "3072 Mb" }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

} // namespace
