#include "PresetFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A minute of 44.1 kHz stereo, as a lame file without tags gives it.
EstimateBasis Minute()
{
    EstimateBasis basis;
    basis.encoderSamples = 60 * 44100;
    basis.sampleRate = 44100;
    return basis;
}

// The smallest size in which a total fits with the margin.
std::int64_t RoomFor(std::int64_t total)
{
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(total) * EstimateMargin));
}

TEST(PresetFitTest, TotalsAddUpFilesAndTheirTags)
{
    PresetTotals one;
    one.add(Minute(), 0, false);
    PresetTotals two;
    two.add(Minute(), 0, false);
    two.add(Minute(), 5000, false);
    for (std::size_t preset = 0; preset < BitratePresets.size(); ++preset) {
        EXPECT_EQ(two.at(preset), 2 * one.at(preset) + 5000) << preset;
        // A minute at the preset's bitrate, give or take the encoder's few extra frames.
        const double stream = 60.0 * BitratePresets[preset].bitrate * 1000 / 8;
        EXPECT_NEAR(static_cast<double>(one.at(preset)), stream, stream * 0.02) << preset;
        if (preset > 0) {
            EXPECT_GT(one.at(preset), one.at(preset - 1));
        }
    }
}

TEST(PresetFitTest, ChoosesTheHighestPresetThatFitsWithTheMargin)
{
    PresetTotals totals;
    totals.add(Minute(), 200000, false);
    totals.add(Minute(), 0, true);
    for (std::size_t preset = 0; preset < BitratePresets.size(); ++preset) {
        SCOPED_TRACE(preset);
        const std::int64_t room = RoomFor(totals.at(preset));
        EXPECT_EQ(totals.highestFitting(room), preset);
        if (preset > 0) {
            EXPECT_EQ(totals.highestFitting(room - 1), preset - 1) << "one byte less does not fit";
        }
    }
    EXPECT_EQ(totals.highestFitting(RoomFor(totals.at(0)) - 1), std::nullopt) << "not even the lowest fits";
    EXPECT_EQ(totals.highestFitting(std::int64_t { 1 } << 50), BitratePresets.size() - 1);
    EXPECT_EQ(PresetTotals {}.highestFitting(0), BitratePresets.size() - 1) << "nothing to fit";
}

} // namespace
