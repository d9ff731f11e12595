// Re-encodes the test media with the real encoder, through the argument list and the process
// class, and checks what comes out.
#include "AnalyseFile.h"
#include "BitratePresets.h"
#include "EncoderArguments.h"
#include "EncoderLookup.h"
#include "EncoderProcess.h"

#include "TempDir.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunCase
{
    const char *name;
    const char *media; // made by the "media" fixture
    const char *copyAs; // the source's name in the test folder; its extension need not fit the layer
    bool resample;
    int layer;
    EncoderOptions options;
    Priority priority;
    MpegVersion version; // of the result
    std::optional<int> sampleRate; // Hz; nothing: the encoder's choice
    std::optional<FrameChannels> channels; // nothing: the encoder's choice
};

void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

/// Duration in seconds as ffprobe reads it, or a negative number when it reads none.
double ProbeDuration(const fs::path &file)
{
    QProcess probe;
    probe.start("ffprobe",
        { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1",
            QString::fromStdString(file.string()) });
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

class EncoderRunTest : public testing::TestWithParam<RunCase>
{
};

TEST_P(EncoderRunTest, WritesTheRequestedStream)
{
    const RunCase &c = GetParam();
    const char *pathVariable = std::getenv("PATH");
    const fs::path lame = FindEncoder({}, pathVariable ? pathVariable : "");
    ASSERT_FALSE(lame.empty()) << "lame is not installed";

    TempDir dir;
    const fs::path source = dir / c.copyAs;
    fs::copy_file(MediaFile(c.media), source);
    const fs::path target = dir / "it's a \"lite\" $name.lite.mp3";

    const auto arguments = EncoderArguments(c.resample, c.layer, c.options, source, target);
    ASSERT_FALSE(arguments.empty());
    EncoderProcess process;
    QSignalSpy finished(&process, &EncoderProcess::finished);
    QSignalSpy startFailed(&process, &EncoderProcess::startFailed);
    ASSERT_TRUE(process.start(lame, arguments, NiceValue(c.priority)));
    ASSERT_TRUE(finished.wait(20000)) << "the encoder did not end";
    EXPECT_EQ(startFailed.count(), 0);
    EXPECT_TRUE(finished.at(0).at(0).toBool());

    const std::optional<MpegHeader> header = FirstFrameHeader(target);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->version, c.version);
    EXPECT_EQ(header->layer, 3);
    EXPECT_EQ(header->bitrate, c.options.bitrate);
    if (c.sampleRate) {
        EXPECT_EQ(header->sampleRate, *c.sampleRate);
    }
    if (c.channels) {
        EXPECT_EQ(header->channelMode, *c.channels);
    }

    // The sources hold 3 s of tone; decoding with the wrong layer leaves a few hundred bytes.
    const double seconds = ProbeDuration(target);
    EXPECT_NEAR(seconds, 3.0, 0.15);
}

// Options: bitrate, quality, channel mode; then the priority.
INSTANTIATE_TEST_SUITE_P(Media, EncoderRunTest,
    testing::Values(
        RunCase { "Mpeg1KeepRate", "mpeg1.mp3", "a song.mp3", false, 3, { 96, 2, ChannelMode::Stereo },
            Priority::Normal, MpegVersion::Mpeg1, std::nullopt, FrameChannels::Stereo },
        RunCase { "Mpeg2ResampledTo44k", "mpeg2.mp3", "low.mp3", true, 3, { 192, 5, ChannelMode::Stereo },
            Priority::BelowNormal, MpegVersion::Mpeg1, 44100, FrameChannels::Stereo },
        RunCase { "Mpeg2KeepRateMono", "mpeg2.mp3", "low.mp3", false, 3, { 64, 7, ChannelMode::Mono },
            Priority::Low, MpegVersion::Mpeg2, std::nullopt, FrameChannels::Mono },
        RunCase { "Layer2", "layer2.mp2", "band.mp2", false, 2, { 128, 2, ChannelMode::Auto },
            Priority::Normal, MpegVersion::Mpeg1, std::nullopt, std::nullopt },
        RunCase { "Layer2NamedMp3", "layer2.mp2", "x.mp3", false, 2, { 128, 2, ChannelMode::Stereo },
            Priority::Normal, MpegVersion::Mpeg1, std::nullopt, FrameChannels::Stereo },
        RunCase { "Layer3NamedMpeg", "mpeg1.mp3", "x.mpeg", false, 3, { 128, 2, ChannelMode::Stereo },
            Priority::Normal, MpegVersion::Mpeg1, std::nullopt, FrameChannels::Stereo },
        RunCase { "Layer3NamedMp2", "mpeg1.mp3", "-dash.mp2", false, 3, { 96, 2, ChannelMode::Mono },
            Priority::Normal, MpegVersion::Mpeg1, std::nullopt, FrameChannels::Mono }),
    [](const testing::TestParamInfo<RunCase> &info) { return info.param.name; });

} // namespace
