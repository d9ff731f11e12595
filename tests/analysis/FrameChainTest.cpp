#include "FrameChain.h"
#include "SpanBytes.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const std::uint32_t A = 0xFFFB9064; // MPEG 1 Layer III, 128 kbit/s, 44.1 kHz: 417 bytes, 1152 samples
const std::uint32_t A192 = 0xFFFBB064; // the same stream at 192 kbit/s: 626 bytes
const std::uint32_t At48k = 0xFFFB9464; // another stream: 48 kHz
const std::uint32_t Layer2 = 0xFFFDA404; // MPEG 1 Layer II, 192 kbit/s, 48 kHz: 576 bytes
const double FrameSeconds = 1152.0 / 44100.0;

Bytes FirstBytes(Bytes bytes, std::size_t count)
{
    bytes.resize(count);
    return bytes;
}

// Free format: bitrate index 0, frames of a length the header does not give.
Bytes FreeFormatFrames()
{
    Bytes frames;
    for (int i = 0; i < 10; ++i)
        frames = frames + Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Fill(396, 0x55);
    return frames;
}

struct ChainCase
{
    const char *name;
    Bytes bytes;
    std::int64_t first; // -1: no confirmed frame
    std::int64_t frames;
    std::int64_t audioFrames;
    std::int64_t skipped;
    double seconds;
    bool vbrCountUsed;
    bool syncsEarly;
};

void PrintTo(const ChainCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameChainTest : public testing::TestWithParam<ChainCase>
{
};

TEST_P(FrameChainTest, WalksFromFrameToFrame)
{
    const ChainCase &c = GetParam();
    SpanBytes bytes(c.bytes);
    const FrameChain chain = WalkFrameChain(bytes);
    EXPECT_EQ(chain.outcome, FrameChain::Outcome::Walked);
    EXPECT_EQ(chain.firstFrameOffset, c.first);
    EXPECT_EQ(chain.frames, c.frames);
    EXPECT_EQ(chain.audioFrames, c.audioFrames);
    EXPECT_EQ(chain.skippedBytes, c.skipped);
    EXPECT_NEAR(chain.durationSeconds, c.seconds, 1e-9);
    EXPECT_EQ(chain.vbrCountUsed, c.vbrCountUsed);
    EXPECT_EQ(chain.encoderSyncsEarly, c.syncsEarly);
    EXPECT_EQ(chain.usable(), c.frames >= 2);
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameChainTest,
    testing::Values(ChainCase { "Stream", Frames(A, 20), 0, 20, 20, 0, 20 * FrameSeconds, false, false },
        ChainCase {
            "ZerosBefore", Fill(300) + Frames(A, 20), 300, 20, 20, 0, 20 * FrameSeconds, false, false },
        // Junk that begins like a header (48 kHz, no frame after it) makes LAME start there.
        ChainCase { "PlausibleHeaderBefore",
            Bytes { 0xFF, 0xFB, 0xB5, 0x3F } + Fill(137, 0x11) + Frames(A, 20), 141, 20, 20, 0,
            20 * FrameSeconds, false, true },
        // The frame before the junk has no header after it, so it does not count.
        ChainCase { "JunkInTheMiddle", Frames(A, 10) + Fill(100, 0x11) + Frames(A, 10), 0, 19, 19, 517,
            19 * FrameSeconds, false, false },
        ChainCase { "LastFrameCut", Frames(A, 20) + FirstBytes(Frame(A), 200), 0, 20, 20, 200,
            20 * FrameSeconds, false, false },
        ChainCase { "Id3v1AfterLastFrame", Frames(A, 20) + Id3v1Record(), 0, 20, 20, 0, 20 * FrameSeconds,
            false, false },
        ChainCase { "GarbageAfterLastFrame", Frames(A, 20) + Fill(300, 0x11), 0, 19, 19, 717,
            19 * FrameSeconds, false, false },
        ChainCase { "SingleFrame", Frame(A), -1, 0, 0, 0, 0.0, false, false },
        ChainCase { "TwoFrames", Frames(A, 2), 0, 2, 2, 0, 2 * FrameSeconds, false, false },
        ChainCase { "OtherStreamBetween", Frames(A, 5) + Frames(At48k, 5) + Frames(A, 5), 0, 9, 9,
            417 + 5 * 384, 9 * FrameSeconds, false, false },
        ChainCase { "BitrateChanges", Frames(A, 3) + Frames(A192, 3) + Frames(A, 3) + Frames(A192, 3), 0, 12,
            12, 0, 12 * FrameSeconds, false, false },
        ChainCase { "LayerII", Frames(Layer2, 10), 0, 10, 10, 0, 10 * 1152.0 / 48000.0, false, false },
        ChainCase { "FreeFormatHasNoLength", FreeFormatFrames(), -1, 0, 0, 0, 0.0, false, false },
        // The header frame carries no audio; its count is used when its byte count fits the file.
        ChainCase { "XingCountUsed", XingFrame(A, "Xing", 19, 20 * 417) + Frames(A, 19), 0, 20, 19, 0,
            19 * FrameSeconds, true, false },
        ChainCase { "XingWithinAFrame", XingFrame(A, "Xing", 21, 21 * 417) + Frames(A, 19) + Fill(300, 0x11),
            0, 19, 18, 717, 21 * FrameSeconds, true, false },
        ChainCase { "BogusCount", XingFrame(A, "Info", 72243, 15097520) + Frames(A, 19), 0, 20, 19, 0,
            19 * FrameSeconds, false, false },
        ChainCase { "CountOfAStreamCutShort", XingFrame(A, "Xing", 29, 30 * 417) + Frames(A, 19), 0, 20, 19,
            0, 19 * FrameSeconds, false, false },
        // Frames inside the leading tag are the tag's bytes.
        ChainCase { "FramesInsideLeadingTag", Id3v2Header(3 * 417) + Frames(A, 3) + Frames(A, 5), 1261, 5, 5,
            0, 5 * FrameSeconds, false, false }),
    [](const testing::TestParamInfo<ChainCase> &info) { return std::string(info.param.name); });

// Noise named .mp3 is no stream: whatever frame pairs it holds by chance never make a chain.
TEST(FrameChainNoiseTest, RandomBytesAreUnusable)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        Bytes noise(256 * 1024);
        for (auto &b : noise)
            b = static_cast<std::uint8_t>(random());
        SpanBytes bytes(noise);
        EXPECT_FALSE(WalkFrameChain(bytes).usable()) << "seed " << seed;
    }
}

TEST(FrameChainFileTest, MissingAndUnreadableFiles)
{
    TempDir dir;
    EXPECT_EQ(WalkFrameChain(dir / "gone.mp3").outcome, FrameChain::Outcome::Missing);
    EXPECT_EQ(WalkFrameChain(dir.path()).outcome, FrameChain::Outcome::Unreadable);
    EXPECT_FALSE(WalkFrameChain(dir.path()).usable());
}

TEST(FrameChainFileTest, WalksAFileInPieces)
{
    // Longer than the walk's pieces, with frames across their borders and junk in between.
    TempDir dir;
    const Bytes bytes
        = Id3v2Tag(5000) + Frames(A, 700) + Fill(1000, 0x11) + Frames(A192, 700) + Id3v1Record();
    WriteBytes(dir / "song.mp3", bytes);
    const FrameChain chain = WalkFrameChain(dir / "song.mp3");
    SpanBytes inMemory(bytes);
    const FrameChain expected = WalkFrameChain(inMemory);
    EXPECT_EQ(chain.frames, 1399);
    EXPECT_EQ(chain.frames, expected.frames);
    EXPECT_EQ(chain.skippedBytes, expected.skippedBytes);
    EXPECT_EQ(chain.firstFrameOffset, 5010);
}

} // namespace
