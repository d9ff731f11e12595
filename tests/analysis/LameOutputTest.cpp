#include "LameOutput.h"

#include <gtest/gtest.h>

namespace {

EstimateBasis Source(std::int64_t samples, int sampleRate, bool mono = false)
{
    EstimateBasis basis;
    basis.encoderSamples = samples;
    basis.sampleRate = sampleRate;
    basis.mono = mono;
    basis.lowSampleRate = sampleRate < 32000;
    return basis;
}

struct StreamCase
{
    const char *name;
    EstimateBasis basis;
    int target;
    bool monoOutput;
    int sampleRate;
    int bitrate;
    int infoFrameBytes;
    std::int64_t streamBytes; // -1: not checked here
};

void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class LameOutputTest : public testing::TestWithParam<StreamCase>
{
};

TEST_P(LameOutputTest, ChoosesTheStreamLameWrites)
{
    const StreamCase &c = GetParam();
    const LameOutputFormat format = LameOutputFor(c.basis, c.target, c.monoOutput);
    EXPECT_EQ(format.sampleRate, c.sampleRate);
    EXPECT_EQ(format.bitrate, c.bitrate);
    EXPECT_EQ(format.infoFrameBytes, c.infoFrameBytes);
    if (c.streamBytes >= 0) {
        EXPECT_EQ(LameStreamBytes(c.basis, c.target, c.monoOutput), c.streamBytes);
    }
}

// LAME 3.100 wrote 81,083 bytes for 5 s at 128 kbit/s and 44.1 kHz: 220,500 samples, 576 of delay
// and padding to whole frames with at least 576 more make 193 frames of 417.96 bytes, 80,666
// bytes, behind a 417-byte Info frame. For 5 s at 8 kHz and 32 kbit/s it wrote 21,024 bytes: 72
// frames of 288 bytes and the Info frame.
INSTANTIATE_TEST_SUITE_P(Streams, LameOutputTest,
    testing::Values(
        StreamCase { "FiveSecondsAt128", Source(220500, 44100), 128, false, 44100, 128, 417, 81083 },
        StreamCase { "FiveSecondsAt8kHz", Source(40000, 8000), 32, false, 8000, 32, 288, 21024 },
        // MPEG 2.5 carries no more than 64 kbit/s in LAME, and it does not raise the rate by itself.
        StreamCase { "Mpeg25CapsTheBitrate", Source(40000, 8000), 128, false, 8000, 64, 576, -1 },
        // Above 160 kbit/s the run resamples MPEG 2 and 2.5 to 44.1 kHz.
        StreamCase { "Mpeg2Resampled", Source(110250, 22050), 192, false, 44100, 192, 626, -1 },
        StreamCase { "Mpeg2KeepsItsRateAt160", Source(110250, 22050), 160, false, 22050, 160, 522, -1 },
        // Low bitrates lower the rate, mono less than stereo.
        StreamCase { "StereoAt32", Source(220500, 44100), 32, false, 16000, 32, 0, -1 },
        StreamCase { "MixedToMonoAt32", Source(220500, 44100), 32, true, 22050, 32, 0, -1 },
        StreamCase { "MonoSourceAt48", Source(220500, 48000, true), 48, false, 32000, 48, 216, -1 },
        StreamCase { "StereoAt112From48kHz", Source(240000, 48000), 112, false, 44100, 112, 365, -1 },
        StreamCase { "StereoAt128From48kHz", Source(240000, 48000), 128, false, 48000, 128, 384, -1 },
        // An Info frame needs room for the side information and LAME's tag.
        StreamCase { "NoRoomForTheInfoFrame", Source(220500, 44100), 56, false, 24000, 56, 0, -1 },
        StreamCase { "MonoHasRoomSooner", Source(220500, 44100, true), 56, false, 32000, 56, 252, -1 }),
    [](const testing::TestParamInfo<StreamCase> &info) { return std::string(info.param.name); });

TEST(LameOutputTest, TagsAddToTheStream)
{
    EstimateBasis basis = Source(220500, 44100);
    basis.copiedTagBytes = 600'000;
    EXPECT_EQ(EstimateResultBytes(basis, 128, 4'000), 81083 + 4'000);
    EXPECT_EQ(EstimateResultBytes(basis, 128, -5), 81083);
    EXPECT_EQ(ExpectedEncoderOutputBytes(basis, 128), 81083 + 600'000);
    basis.feedFromFirstFrame = true; // fed the audio alone, the encoder sees no tag to copy
    EXPECT_EQ(ExpectedEncoderOutputBytes(basis, 128), 81083);
}

TEST(LameOutputTest, NothingToEstimateWithoutASource)
{
    EXPECT_EQ(LameStreamBytes(EstimateBasis {}, 128, false), 0);
    EXPECT_EQ(LameStreamBytes(Source(220500, 44100), 0, false), 0);
}

TEST(LameOutputTest, GrowsWithTheBitrateAndTheDuration)
{
    const EstimateBasis shortSong = Source(44100 * 30, 44100);
    const EstimateBasis longSong = Source(44100 * 300, 44100);
    std::int64_t previous = 0;
    for (const int bitrate : { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 }) {
        const std::int64_t bytes = LameStreamBytes(shortSong, bitrate, false);
        EXPECT_GT(bytes, previous) << bitrate;
        EXPECT_NEAR(static_cast<double>(bytes), 30.0 * bitrate * 125, 0.01 * 30.0 * bitrate * 125) << bitrate;
        EXPECT_GT(LameStreamBytes(longSong, bitrate, false), 9 * bytes) << bitrate;
        previous = bytes;
    }
}

} // namespace
