#include "SourceAnalysis.h"
#include "FrameChain.h"
#include "SpanBytes.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace {

const std::uint32_t A = 0xFFFB9064; // MPEG 1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes
const std::uint32_t Mpeg2Mono = 0xFFF380C4; // MPEG 2 Layer III mono, 64 kbit/s, 22.05 kHz: 208 bytes

/// A buffer that notes every stretch read from it.
class RecordingBytes : public SpanBytes
{
public:
    using SpanBytes::SpanBytes;

    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override
    {
        const auto bytes = SpanBytes::read(offset, count);
        reads.emplace_back(offset, offset + static_cast<std::int64_t>(bytes.size()));
        return bytes;
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> reads;
};

Bytes Noise(std::size_t size)
{
    std::mt19937 random(7);
    Bytes noise(size);
    for (auto &b : noise)
        b = static_cast<std::uint8_t>(random() % 0xFF); // no 0xFF: no sync
    return noise;
}

// A 5 MB song behind a 500 KB tag is judged from its tag's header, the stretch at its first frame
// and its last bytes: nothing of the audio beyond.
TEST(SourceAnalysisTest, ReadsNoMoreThanTheEndsOfTheAudio)
{
    const Bytes tag = Id3v2Header(500 * 1024) + Noise(500 * 1024);
    const Bytes bytes = tag + Frames(A, 12000) + Id3v1Record();
    RecordingBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    ASSERT_TRUE(analysis.header.has_value());
    EXPECT_TRUE(analysis.confirmed);
    const std::int64_t audioStart = static_cast<std::int64_t>(tag.size());
    std::int64_t total = 0;
    for (const auto &[from, to] : source.reads) {
        total += to - from;
        const bool atStart = from < 10 + 0 && to <= 10;
        const bool atFirstFrame = from >= audioStart && to <= audioStart + 16 * 1024;
        const bool atEnd = from >= static_cast<std::int64_t>(bytes.size()) - 1024;
        EXPECT_TRUE(atStart || atFirstFrame || atEnd) << "read " << from << " to " << to;
    }
    EXPECT_LT(total, 32 * 1024);
}

TEST(SourceAnalysisTest, DurationAndEncoderSamplesFromTheBytes)
{
    // 100 frames of constant bitrate between a tag and an ID3v1 record.
    const Bytes bytes = Id3v2Tag(1000) + Frames(A, 100) + Id3v1Record();
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    EXPECT_EQ(analysis.firstFrameOffset, 1010);
    EXPECT_NEAR(analysis.durationSeconds, 100 * 417 / 16000.0, 1e-9); // bytes at 128 kbit/s
    EXPECT_FALSE(analysis.vbrCountUsed);
    // LAME's decoder puts 529 samples in front, which the encoder drops.
    EXPECT_EQ(analysis.encoderSamples, 100 * 417 * 44100 / 16000 - 529);

    const EstimateBasis basis = analysis.basis();
    EXPECT_EQ(basis.sampleRate, 44100);
    EXPECT_FALSE(basis.mono);
    EXPECT_FALSE(basis.lowSampleRate);
    EXPECT_EQ(basis.copiedTagBytes, 1010);
    EXPECT_FALSE(basis.feedFromFirstFrame);
}

TEST(SourceAnalysisTest, ConsistentCountAndLameTagGiveTheSamples)
{
    const Bytes bytes = XingFrame(A, "Info", 99, 100 * 417, true, 576, 1300) + Frames(A, 99);
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    EXPECT_TRUE(analysis.vbrCountUsed);
    EXPECT_NEAR(analysis.durationSeconds, 99 * 1152 / 44100.0, 1e-9);
    EXPECT_EQ(analysis.encoderSamples, 99 * 1152 - 576 - 1300);
}

TEST(SourceAnalysisTest, BogusCountFallsBackToTheBytes)
{
    const Bytes bytes = XingFrame(A, "Info", 72243, 15097520, true) + Frames(A, 99);
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    EXPECT_FALSE(analysis.vbrCountUsed);
    EXPECT_NEAR(analysis.durationSeconds, 99 * 417 / 16000.0, 1e-9); // the header frame is no audio
}

TEST(SourceAnalysisTest, JunkBeforeTheFirstFrame)
{
    const Bytes bytes = Bytes { 0xFF, 0xFB, 0xB5, 0x3F } + Fill(137, 0x11) + Frames(A, 50);
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    EXPECT_EQ(analysis.syncOffset, 0); // the list still judges the first sync
    EXPECT_EQ(analysis.firstFrameOffset, 141);
    EXPECT_TRUE(analysis.confirmed);
    EXPECT_TRUE(analysis.encoderSyncsEarly);
    EXPECT_TRUE(analysis.basis().feedFromFirstFrame);

    SpanBytes same(bytes);
    const FrameChain chain = WalkFrameChain(same);
    EXPECT_EQ(chain.firstFrameOffset, analysis.firstFrameOffset);
    EXPECT_EQ(chain.encoderSyncsEarly, analysis.encoderSyncsEarly);
}

TEST(SourceAnalysisTest, UnconfirmedHeaderAtTheSyncIsStillAFrame)
{
    // One header and nothing after it: the list gives an estimate from it, as it always did.
    const Bytes bytes = Bytes { 0xFF, 0xF3, 0x80, 0xC4 } + Fill(4000);
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    ASSERT_TRUE(analysis.header.has_value());
    EXPECT_FALSE(analysis.confirmed);
    EXPECT_EQ(analysis.firstFrameOffset, 0);
    EXPECT_TRUE(analysis.header->mono());
    EXPECT_TRUE(analysis.needsResample(192));
    EXPECT_FALSE(analysis.needsResample(160));
    EXPECT_TRUE(analysis.basis().mono);
}

TEST(SourceAnalysisTest, OutcomesWithoutAFrame)
{
    TempDir dir;
    EXPECT_EQ(AnalyseSource(dir / "gone.mp3").outcome, SourceAnalysis::Outcome::Missing);
    EXPECT_EQ(AnalyseSource(dir.path()).outcome, SourceAnalysis::Outcome::Unreadable);
    WriteBytes(dir / "text.mp3", TextBytes("not an mp3 at all"));
    EXPECT_EQ(AnalyseSource(dir / "text.mp3").outcome, SourceAnalysis::Outcome::NoSync);
    WriteBytes(dir / "free.mp3", Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Fill(1000));
    const SourceAnalysis freeFormat = AnalyseSource(dir / "free.mp3");
    EXPECT_EQ(freeFormat.outcome, SourceAnalysis::Outcome::SyncFound);
    EXPECT_FALSE(freeFormat.header.has_value());
    EXPECT_EQ(freeFormat.basis().sampleRate, 0);
}

TEST(SourceAnalysisTest, Mpeg2MonoSource)
{
    const Bytes bytes = Frames(Mpeg2Mono, 200);
    SpanBytes source(bytes);
    const SourceAnalysis analysis = AnalyseSource(source);
    const EstimateBasis basis = analysis.basis();
    EXPECT_TRUE(basis.mono);
    EXPECT_TRUE(basis.lowSampleRate);
    EXPECT_EQ(basis.sampleRate, 22050);
    EXPECT_NEAR(analysis.durationSeconds, 200 * 208 / 8000.0, 1e-9); // the bytes at 64 kbit/s
}

} // namespace
