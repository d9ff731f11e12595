/*
 * Tests VbrHeader::parse, which reads a Xing, Info or VBRI header from the bytes of a first frame
 * decoded with a given header. It also tests consistentWith, which decides whether the header's
 * frame and byte counts fit the audio actually present. The frames come from StreamBytes, which
 * places the Xing fields right after the side information. The last test checks the same reading,
 * through WalkFrameChain, against files the encoder made itself.
 */
#include "VbrHeader.h"
#include "FrameChain.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

namespace {

const std::uint32_t A = 0xFFFB9064; // MPEG 1 Layer III stereo, 417 bytes
const MpegHeader HeaderA = *MpegHeader::decode(A);

TEST(VbrHeaderTest, ReadsXingCountsAndLameTag)
{
    // Delay 576 and padding 1260 are packed into three bytes of LAME's tag, twelve bits each, and
    // must come back unchanged.
    const std::optional<VbrHeader> vbr
        = VbrHeader::parse(HeaderA, XingFrame(A, "Xing", 300, 125000, true, 576, 1260));
    ASSERT_TRUE(vbr.has_value());
    EXPECT_EQ(vbr->kind, VbrHeader::Kind::Xing);
    EXPECT_EQ(vbr->frames, 300u);
    EXPECT_EQ(vbr->bytes, 125000u);
    EXPECT_TRUE(vbr->lameTag);
    EXPECT_EQ(vbr->encoderDelay, 576);
    EXPECT_EQ(vbr->encoderPadding, 1260);

    const std::optional<VbrHeader> info = VbrHeader::parse(HeaderA, XingFrame(A, "Info", 10, 4170));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->kind, VbrHeader::Kind::Info);
    EXPECT_FALSE(info->lameTag);
}

TEST(VbrHeaderTest, ReadsVbriCounts)
{
    Bytes frame = Frame(A, 0);
    const Bytes vbri = TextBytes("VBRI") + Bytes { 0, 1, 0x04, 0x60, 0, 75 };
    // The VBRI header sits at byte 36, after 4 header bytes and 32 bytes of side information. Its
    // byte count is read at 46 and its frame count at 50.
    std::copy(vbri.begin(), vbri.end(), frame.begin() + 36);
    PutBigEndian(frame, 46, 8192);
    PutBigEndian(frame, 50, 17);
    const std::optional<VbrHeader> vbr = VbrHeader::parse(HeaderA, frame);
    ASSERT_TRUE(vbr.has_value());
    EXPECT_EQ(vbr->kind, VbrHeader::Kind::Vbri);
    EXPECT_EQ(vbr->bytes, 8192u);
    EXPECT_EQ(vbr->frames, 17u);
}

TEST(VbrHeaderTest, HeaderMustSitBehindTheSideInformation)
{
    // Mono MPEG 1 has 17 bytes of side information, so a header written for stereo is no header.
    const MpegHeader mono = *MpegHeader::decode(0xFFFB90C4);
    // For the mono header the name is expected at 4 + 17 = 21, where the stereo layout has no
    // name.
    EXPECT_FALSE(VbrHeader::parse(mono, XingFrame(A, "Xing", 10, 4170)).has_value());
    EXPECT_FALSE(VbrHeader::parse(HeaderA, Frame(A, 0)).has_value());
    // Layers I and II carry none.
    EXPECT_FALSE(
        VbrHeader::parse(*MpegHeader::decode(0xFFFDA404), XingFrame(A, "Xing", 10, 4170)).has_value());
    // A frame cut before the counts.
    const Bytes frame = XingFrame(A, "Xing", 10, 4170);
    // The name occupies bytes 36 to 39, so a 40-byte cut ends before the flags and the counts.
    EXPECT_FALSE(VbrHeader::parse(HeaderA, std::span<const std::uint8_t>(frame).first(40)).has_value());
}

struct CountCase
{
    const char *name;
    std::uint32_t bytesField;
    std::int64_t audioBytes;
    bool consistent;
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

class VbrConsistencyTest : public testing::TestWithParam<CountCase>
{
};

// Within one frame of the largest kind the stream allows (1045 bytes at 44.1 kHz).
TEST_P(VbrConsistencyTest, CountHoldsWhenTheBytesAgree)
{
    const CountCase &c = GetParam();
    VbrHeader vbr;
    vbr.frames = 100;
    vbr.bytes = c.bytesField;
    // 100 frames of 417 bytes make 41700. The audio may differ from the bytes field by up to 1045,
    // so being 1046 off either way fails.
    EXPECT_EQ(vbr.consistentWith(HeaderA, c.audioBytes), c.consistent);
}

INSTANTIATE_TEST_SUITE_P(Counts, VbrConsistencyTest,
    testing::Values(CountCase { "Equal", 41700, 41700, true },
        CountCase { "OneFrameShort", 41700, 41700 - 1045, true },
        CountCase { "MoreThanAFrameShort", 41700, 41700 - 1046, false },
        CountCase { "MoreThanAFrameOver", 41700, 41700 + 1046, false },
        CountCase { "BogusCount", 15097520, 3888, false }),
    [](const testing::TestParamInfo<CountCase> &info) { return std::string(info.param.name); });

TEST(VbrConsistencyTest, CountsThatAreMissingOrZeroNeverHold)
{
    VbrHeader vbr;
    vbr.bytes = 41700;
    // Frames is left unset here, so the count cannot hold even though the bytes match.
    EXPECT_FALSE(vbr.consistentWith(HeaderA, 41700));
    vbr.frames = 0;
    EXPECT_FALSE(vbr.consistentWith(HeaderA, 41700));
    vbr.frames = 100;
    vbr.bytes.reset();
    EXPECT_FALSE(vbr.consistentWith(HeaderA, 41700));
}

// LAME's Info frame counts the audio frames behind it and the bytes from its own start to the end.
TEST(VbrHeaderTest, AgreesWithLamesOwnFiles)
{
    for (const char *name : { "mpeg1.mp3", "mpeg2.mp3", "mpeg25.mp3", "long.mp3" }) {
        SCOPED_TRACE(name);
        const FrameChain chain = WalkFrameChain(MediaFile(name));
        ASSERT_TRUE(chain.vbr.has_value());
        EXPECT_EQ(chain.vbr->kind, VbrHeader::Kind::Info);
        EXPECT_EQ(*chain.vbr->frames, static_cast<std::uint32_t>(chain.audioFrames));
        // Because the byte count matches the file size, each of these files begins with its Info
        // frame.
        EXPECT_EQ(*chain.vbr->bytes, static_cast<std::uint32_t>(std::filesystem::file_size(MediaFile(name))));
        EXPECT_TRUE(chain.vbr->lameTag);
        EXPECT_EQ(chain.vbr->encoderDelay, 576);
        EXPECT_TRUE(chain.vbrCountUsed);
    }
}

} // namespace
