/*
 * Drives MpegHeader's decoding with 32-bit header words and their four bytes, checking the fields,
 * frame length and samples per frame it derives, and that LooksLikeFrameHeader accepts every
 * decoded word. Rejected words must decode to nothing, though free format still passes the looser
 * check, as it would for an encoder that locks onto the first plausible header. Further tables pin
 * the bitrate lookup per version and layer, what sameStream compares, the largest possible frame,
 * and NeedsResample, fed the sample-rate facts of a decoded header.
 */
#include "MpegHeader.h"
#include "LameOutput.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

// One header word and every figure that decode should derive from it.
struct HeaderCase
{
    const char *name;
    std::uint32_t bits;
    MpegVersion version;
    int layer;
    int bitrate;
    int sampleRate;
    // Frame length by the standard's formula: for MPEG 1 Layer III, 144 × 128,000 / 44,100 =
    // 417.96, so 417 bytes, or 418 when the padding bit is set.
    int frameBytes;
    // 384 for Layer I, 576 for Layer III at MPEG 2 and 2.5, and 1152 otherwise in these cases.
    int samplesPerFrame;
    FrameChannels mode;
};

void PrintTo(const HeaderCase &c, std::ostream *os)
{
    *os << c.name;
}

class MpegHeaderTest : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(MpegHeaderTest, DecodesFieldsAndFrameLength)
{
    const HeaderCase &c = GetParam();
    const std::optional<MpegHeader> header = MpegHeader::decode(c.bits);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->version, c.version);
    EXPECT_EQ(header->layer, c.layer);
    EXPECT_EQ(header->bitrate, c.bitrate);
    EXPECT_EQ(header->sampleRate, c.sampleRate);
    EXPECT_EQ(header->frameBytes(), c.frameBytes);
    // With half the samples, MPEG 2 and 2.5 Layer III use a factor of 72: 72 × 64,000 / 22,050 =
    // 208.98, so 208 bytes.
    EXPECT_EQ(header->samplesPerFrame(), c.samplesPerFrame);
    EXPECT_EQ(header->channelMode, c.mode);
    // Most significant byte first, so the sync byte leads as it does in a file.
    const std::array<std::uint8_t, 4> bytes { static_cast<std::uint8_t>(c.bits >> 24),
        static_cast<std::uint8_t>(c.bits >> 16), static_cast<std::uint8_t>(c.bits >> 8),
        static_cast<std::uint8_t>(c.bits) };
    // The byte overload must decode the same word.
    EXPECT_TRUE(MpegHeader::decode(bytes).has_value());
    // Any header that decodes must also pass the looser plausibility test.
    EXPECT_TRUE(LooksLikeFrameHeader(bytes.data()));
}

// Frame lengths as the encoders write them: LAME's 417/418-byte frames at 128 kbit/s, twolame's
// Layer II frames, the corpus's Layer I frames (slots of four bytes), MPEG 2 and 2.5 half frames.
INSTANTIATE_TEST_SUITE_P(Headers, MpegHeaderTest,
    testing::Values(HeaderCase { "Mpeg1Layer3At128", 0xFFFB9064, MpegVersion::Mpeg1, 3, 128, 44100, 417, 1152,
                        FrameChannels::JointStereo },
        HeaderCase { "Mpeg1Layer3Padded", 0xFFFB9264, MpegVersion::Mpeg1, 3, 128, 44100, 418, 1152,
            FrameChannels::JointStereo },
        HeaderCase { "Mpeg1Layer3At320And48k", 0xFFFBE444, MpegVersion::Mpeg1, 3, 320, 48000, 960, 1152,
            FrameChannels::JointStereo },
        HeaderCase { "Mpeg1Layer3CrcMono", 0xFFFA90C4, MpegVersion::Mpeg1, 3, 128, 44100, 417, 1152,
            FrameChannels::Mono },
        HeaderCase { "Mpeg1Layer2At192", 0xFFFDA404, MpegVersion::Mpeg1, 2, 192, 48000, 576, 1152,
            FrameChannels::Stereo },
        HeaderCase { "Mpeg1Layer1At448", 0xFFFFE080, MpegVersion::Mpeg1, 1, 448, 44100, 484, 384,
            FrameChannels::DualChannel },
        HeaderCase { "Mpeg1Layer1Padded", 0xFFFF1280, MpegVersion::Mpeg1, 1, 32, 44100, 36, 384,
            FrameChannels::DualChannel },
        HeaderCase { "Mpeg2Layer3At64", 0xFFF38044, MpegVersion::Mpeg2, 3, 64, 22050, 208, 576,
            FrameChannels::JointStereo },
        HeaderCase { "Mpeg2Layer2At64", 0xFFF58444, MpegVersion::Mpeg2, 2, 64, 24000, 384, 1152,
            FrameChannels::JointStereo },
        HeaderCase { "Mpeg2Layer1At176", 0xFFF7B800, MpegVersion::Mpeg2, 1, 176, 16000, 528, 384,
            FrameChannels::Stereo },
        HeaderCase { "Mpeg25Layer3At32", 0xFFE34844, MpegVersion::Mpeg25, 3, 32, 8000, 288, 576,
            FrameChannels::JointStereo },
        HeaderCase { "Mpeg25Layer3At160", 0xFFE3E0C4, MpegVersion::Mpeg25, 3, 160, 11025, 1044, 576,
            FrameChannels::Mono }),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// A word that decode must refuse, and whether the looser check still accepts it.
struct RejectCase
{
    const char *name;
    std::uint32_t bits;
    bool plausible; // what an encoder that locks onto the first plausible header would take
};

void PrintTo(const RejectCase &c, std::ostream *os)
{
    *os << c.name;
}

class MpegHeaderRejectTest : public testing::TestWithParam<RejectCase>
{
};

TEST_P(MpegHeaderRejectTest, HasNoFrameLength)
{
    const RejectCase &c = GetParam();
    EXPECT_FALSE(MpegHeader::decode(c.bits).has_value());
    const std::array<std::uint8_t, 4> bytes { static_cast<std::uint8_t>(c.bits >> 24),
        static_cast<std::uint8_t>(c.bits >> 16), static_cast<std::uint8_t>(c.bits >> 8),
        static_cast<std::uint8_t>(c.bits) };
    // Only free format stays plausible: its header is well formed, but it gives no frame length,
    // which is why decode refuses it.
    EXPECT_EQ(LooksLikeFrameHeader(bytes.data()), c.plausible);
}

INSTANTIATE_TEST_SUITE_P(Headers, MpegHeaderRejectTest,
    testing::Values(RejectCase { "NoSync", 0xFFDB9064, false },
        RejectCase { "ReservedVersion", 0xFFEB9064, false },
        RejectCase { "ReservedLayer", 0xFFF99064, false },
        RejectCase { "BadBitrateIndex", 0xFFFBF064, false },
        RejectCase { "ReservedSampleRate", 0xFFFB9C64, false }, RejectCase { "FreeFormat", 0xFFFB0064, true },
        RejectCase { "JpegMarker", 0xFFD8FFE0, false }),
    [](const testing::TestParamInfo<RejectCase> &info) { return std::string(info.param.name); });

// Three bytes are one short of a header, so decode must return nothing.
TEST(MpegHeaderTest, TooFewBytesDecodeNothing)
{
    const std::array<std::uint8_t, 3> bytes { 0xFF, 0xFB, 0x90 };
    EXPECT_FALSE(MpegHeader::decode(std::span<const std::uint8_t>(bytes)).has_value());
}

TEST(MpegHeaderTest, StreamIsVersionLayerAndSampleRate)
{
    // Dereferences without a check, so every word here must decode; only a change of sample rate,
    // layer or version makes another stream.
    const MpegHeader first = *MpegHeader::decode(0xFFFB9064);
    EXPECT_TRUE(first.sameStream(*MpegHeader::decode(0xFFFAE2C4))); // other bitrate, padding, CRC, mode
    EXPECT_FALSE(first.sameStream(*MpegHeader::decode(0xFFFB9464))); // 48 kHz
    EXPECT_FALSE(first.sameStream(*MpegHeader::decode(0xFFFD9064))); // Layer II
    EXPECT_FALSE(first.sameStream(*MpegHeader::decode(0xFFF39064))); // MPEG 2
}

// The top bitrate of the header's own table plus the padding slot, whatever bitrate the header
// carries: 144 × 320,000 / 44,100 = 1044.9, so 1044 + 1 = 1045; at MPEG 2.5, 72 × 160,000 / 8,000
// = 1440, plus 1 = 1441.
TEST(MpegHeaderTest, LargestFrameIsTheTopBitratePadded)
{
    EXPECT_EQ(MpegHeader::decode(0xFFFB9064)->largestFrameBytes(), 1045); // 320 kbit/s at 44.1 kHz
    EXPECT_EQ(MpegHeader::decode(0xFFE34844)->largestFrameBytes(), 1441); // 160 kbit/s at 8 kHz
}

// The index in each name is the header's bitrate index, looked up in the table for its version and
// layer.
struct BitrateCase
{
    const char *name;
    std::uint32_t bits;
    MpegVersion version;
    int layer;
    int bitrate; // kbit/s
};

void PrintTo(const BitrateCase &c, std::ostream *os)
{
    *os << c.name;
}

class BitrateTableTest : public testing::TestWithParam<BitrateCase>
{
};

TEST_P(BitrateTableTest, IndexSelectsFromTheTableOfVersionAndLayer)
{
    const BitrateCase &c = GetParam();
    const std::optional<MpegHeader> header = MpegHeader::decode(c.bits);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->version, c.version);
    EXPECT_EQ(header->layer, c.layer);
    EXPECT_EQ(header->bitrate, c.bitrate);
}

// One case per table, at its ends and in between; MPEG 2.5 reads the MPEG 2 tables.
INSTANTIATE_TEST_SUITE_P(Headers, BitrateTableTest,
    testing::Values(BitrateCase { "Mpeg1Layer1Index14", 0xFFFFE000, MpegVersion::Mpeg1, 1, 448 },
        BitrateCase { "Mpeg1Layer2Index1", 0xFFFD1000, MpegVersion::Mpeg1, 2, 32 },
        BitrateCase { "Mpeg1Layer2Index13", 0xFFFDD000, MpegVersion::Mpeg1, 2, 320 },
        BitrateCase { "Mpeg1Layer3Index9", 0xFFFB9064, MpegVersion::Mpeg1, 3, 128 },
        BitrateCase { "Mpeg1Layer3Index14", 0xFFFBE000, MpegVersion::Mpeg1, 3, 320 },
        BitrateCase { "Mpeg2Layer1Index11", 0xFFF7B000, MpegVersion::Mpeg2, 1, 176 },
        BitrateCase { "Mpeg2Layer2Index14", 0xFFF5E000, MpegVersion::Mpeg2, 2, 160 },
        BitrateCase { "Mpeg2Layer3Index8", 0xFFF38000, MpegVersion::Mpeg2, 3, 64 },
        BitrateCase { "Mpeg25Layer1Index14", 0xFFE7E000, MpegVersion::Mpeg25, 1, 256 },
        BitrateCase { "Mpeg25Layer2Index2", 0xFFE52000, MpegVersion::Mpeg25, 2, 16 },
        BitrateCase { "Mpeg25Layer3Index4", 0xFFE34000, MpegVersion::Mpeg25, 3, 32 }),
    [](const testing::TestParamInfo<BitrateCase> &info) { return std::string(info.param.name); });

// The word, the target bitrate, and whether NeedsResample should ask for resampling.
struct ResampleCase
{
    const char *name;
    std::uint32_t bits;
    int target; // kbit/s
    std::optional<bool> resample; // nothing: the header is unusable
};

void PrintTo(const ResampleCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResampleCheckTest : public testing::TestWithParam<ResampleCase>
{
};

TEST_P(ResampleCheckTest, LowSampleRatesAboveOneHundredSixty)
{
    const ResampleCase &c = GetParam();
    const std::optional<MpegHeader> header = MpegHeader::decode(c.bits);
    // A header that does not decode has no sample rate to test, so the case ends there.
    ASSERT_EQ(header.has_value(), c.resample.has_value());
    if (!header)
        return;
    // The basis is built from the header's sample rate and low-rate flag alone; its other fields
    // keep their defaults.
    EstimateBasis basis;
    basis.sampleRate = header->sampleRate;
    basis.lowSampleRate = header->lowSampleRate();
    // Resampling needs a low sample rate and a target above 160: 161 resamples, while 160, a
    // negative target, and MPEG 1 at 32 or 256 do not.
    EXPECT_EQ(NeedsResample(basis, c.target), *c.resample);
}

INSTANTIATE_TEST_SUITE_P(Targets, ResampleCheckTest,
    testing::Values(ResampleCase { "Mpeg2At192", 0xFFF38044, 192, true },
        ResampleCase { "Mpeg2At160", 0xFFF38044, 160, false },
        ResampleCase { "Mpeg2At161", 0xFFF38044, 161, true },
        ResampleCase { "Mpeg25At192", 0xFFE34844, 192, true },
        ResampleCase { "Mpeg25At160", 0xFFE34844, 160, false },
        ResampleCase { "Mpeg1At256", 0xFFFB9064, 256, false },
        ResampleCase { "Mpeg1At32", 0xFFFB9064, 32, false },
        ResampleCase { "NegativeTarget", 0xFFF38044, -192, false },
        ResampleCase { "ReservedSampleRateIsUnusable", 0xFFF38C44, 192, std::nullopt },
        ResampleCase { "FreeFormatIsUnusable", 0xFFF30044, 192, std::nullopt },
        ResampleCase { "ReservedLayerIsUnusable", 0xFFF18044, 192, std::nullopt }),
    [](const testing::TestParamInfo<ResampleCase> &info) { return std::string(info.param.name); });

} // namespace
