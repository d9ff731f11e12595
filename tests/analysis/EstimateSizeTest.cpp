#include "EstimateSize.h"
#include "BitratePresets.h"

#include <gtest/gtest.h>

namespace {

TEST(PresetBitrateTest, MapsEveryPresetAndNothingElse)
{
    const int expected[] = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(PresetBitrate(i), expected[i]) << "index " << i;
    EXPECT_EQ(PresetBitrate(-1), 0);
    EXPECT_EQ(PresetBitrate(13), 0);
    EXPECT_EQ(BitratePresets.front().text, "32kbit 11025Hz");
    EXPECT_EQ(BitratePresets[5].text, "80kbit 32000Hz");
    EXPECT_EQ(BitratePresets.back().text, "256kbit 44100Hz");
}

TEST(EstimateSizeTest, RecordsTheEstimateAndTheEncodersShareOfTheSource)
{
    EstimateTotals totals;
    EstimateContext context { totals };
    EXPECT_EQ(EstimateSize({ 5'000'000, 3'125'000, 3'300'000 }, 0, context), "2.98023223876953 Mb");
    EXPECT_EQ(totals.LastEstimate, 3'125'000.0f);
    EXPECT_EQ(totals.Ratio, 0.66f); // the run multiplies the source's size by it
    EXPECT_EQ(totals.Total, 0.0f);
}

TEST(EstimateSizeTest, TextFollowsTheLocale)
{
    EstimateTotals totals;
    EstimateContext context { totals, 3, false, "," };
    EXPECT_EQ(EstimateSize({ 3'000'000, 875'000, 875'000 }, 0, context), "854,49 Kb");
    context.decimalSeparator = ".";
    EXPECT_EQ(EstimateSize({ 3'000'000, 875'000, 875'000 }, 0, context), "854.4921875 Kb");
}

TEST(EstimateSizeTest, EmptySourceHasNoRatio)
{
    EstimateTotals totals;
    EstimateContext context { totals };
    EXPECT_EQ(EstimateSize({ 0, 0, 0 }, 1, context), "0 字节 ");
    EXPECT_EQ(totals.Ratio, 0.0f);
    EXPECT_EQ(totals.LastEstimate, 0.0f);
}

TEST(EstimateSizeTest, TotalGrowsOnlyWhenIdleAndAccumulateIsExactlyOne)
{
    EstimateTotals totals;
    EstimateContext context { totals };
    EstimateSize({ 1000, 500, 500 }, 1, context);
    EstimateSize({ 1000, 500, 500 }, 1, context);
    EXPECT_EQ(totals.Total, 1000.0f);

    EstimateSize({ 1000, 500, 500 }, 0, context);
    EstimateSize({ 1000, 500, 500 }, 2, context);
    EXPECT_EQ(totals.Total, 1000.0f);

    context.running = true;
    EstimateSize({ 4000, 1000, 2000 }, 1, context);
    EXPECT_EQ(totals.Total, 1000.0f);
    EXPECT_EQ(totals.Ratio, 0.5f);
    EXPECT_EQ(totals.LastEstimate, 1000.0f);
}

TEST(EstimateSizeTest, TotalIsSummedInSinglePrecision)
{
    EstimateTotals totals;
    EstimateContext context { totals };
    totals.Total = 16'777'216.0f; // 2^24: adding 1 is lost in single precision
    EstimateSize({ 2, 1, 1 }, 1, context);
    EXPECT_EQ(totals.Total, 16'777'216.0f);
}

TEST(EstimateSizeTest, SizesBeyondTwoGigabytes)
{
    EstimateTotals totals;
    EstimateContext context { totals };
    EXPECT_EQ(EstimateSize({ 6'442'450'944, 3'221'225'472, 3'221'225'472 }, 0, context), "3072 Mb");
    EXPECT_EQ(totals.LastEstimate, 3'221'225'472.0f);
    EXPECT_EQ(totals.Ratio, 0.5f);
}

} // namespace
