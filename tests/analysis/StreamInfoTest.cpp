/*
 * Tests the text form of an MPEG header. IntToBits writes a 32-bit value as binary digits, and
 * DecodeFields reads those digits back from StreamInfo::HeaderBits and fills the version, layer,
 * kind and bitrate. ResampleAnswer then judges a decoded header against a target bitrate.
 * DecodeFields must succeed before ResampleAnswer is asked, because the answer rests on the fields
 * it fills. For rejected headers the other fields are left unchecked.
 */
#include "StreamInfo.h"
#include "AnalysisTexts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Casts to a signed value because IntToBits takes an int32. The headers used here all start with
// set sync bits, so they are negative and their digits come from the two's complement.
std::string HeaderText(std::uint32_t header)
{
    return IntToBits(static_cast<std::int32_t>(header));
}

TEST(IntToBitsTest, AlwaysThirtyTwoCharactersMostSignificantFirst)
{
    EXPECT_EQ(IntToBits(0), std::string(32, '0'));
    EXPECT_EQ(IntToBits(1), std::string(31, '0') + "1");
    EXPECT_EQ(IntToBits(-1), std::string(32, '1'));
    // INT32_MIN shows that the sign bit is written as the first digit.
    EXPECT_EQ(IntToBits(INT32_MIN), "1" + std::string(31, '0'));
    EXPECT_EQ(HeaderText(0xFFFB9064), "11111111111110111001000001100100");
}

struct FieldCase
{
    const char *name;
    std::uint32_t header;
    int version; // 0: rejected
    int layer;
    int bitrate;
};

void PrintTo(const FieldCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecodeFieldsTest : public testing::TestWithParam<FieldCase>
{
};

TEST_P(DecodeFieldsTest, DecodesOrRejects)
{
    const FieldCase &c = GetParam();
    StreamInfo info;
    info.HeaderBits = HeaderText(c.header);
    const bool decoded = DecodeFields(info);
    ASSERT_EQ(decoded, c.version != 0);
    if (decoded) {
        EXPECT_EQ(info.VersionCode, c.version);
        EXPECT_EQ(info.LayerCode, c.layer);
        // Kind is checked as the sum of the two codes, e.g. 10 + 3 = 13 for MPEG 1 Layer III.
        EXPECT_EQ(info.Kind, c.version + c.layer);
        EXPECT_EQ(info.Bitrate, c.bitrate);
    }
}

// Bits 12-13 version, 14-15 layer, 17-20 bitrate index; one case per table column and rejection.
INSTANTIATE_TEST_SUITE_P(Headers, DecodeFieldsTest,
    testing::Values(FieldCase { "Mpeg1Layer3Index9", 0xFFFB9064, 10, 3, 128 },
        FieldCase { "Mpeg1Layer1Index14", 0xFFFFE000, 10, 1, 448 },
        FieldCase { "Mpeg1Layer2Index1", 0xFFFD1000, 10, 2, 32 },
        FieldCase { "Mpeg1Layer2Index13", 0xFFFDD000, 10, 2, 320 },
        FieldCase { "Mpeg1Layer3Index14", 0xFFFBE000, 10, 3, 320 },
        FieldCase { "Mpeg2Layer1Index11", 0xFFF7B000, 20, 1, 176 },
        FieldCase { "Mpeg2Layer2Index14", 0xFFF5E000, 20, 2, 160 },
        FieldCase { "Mpeg2Layer3Index8", 0xFFF38000, 20, 3, 64 },
        FieldCase { "Mpeg25Layer1Index14", 0xFFE7E000, 30, 1, 256 },
        FieldCase { "Mpeg25Layer2Index2", 0xFFE52000, 30, 2, 16 },
        FieldCase { "Mpeg25Layer3Index4", 0xFFE34000, 30, 3, 32 },
        FieldCase { "ReservedVersion", 0xFFEB9000, 0, 0, 0 },
        FieldCase { "ReservedLayer", 0xFFF99000, 0, 0, 0 }, FieldCase { "FreeFormat", 0xFFFB0000, 0, 0, 0 },
        FieldCase { "BadBitrateIndex", 0xFFFBF000, 0, 0, 0 }),
    [](const testing::TestParamInfo<FieldCase> &info) { return std::string(info.param.name); });

TEST(DecodeFieldsTest, TextsThatAreNoHeaderAreRejected)
{
    // These are rejected: an empty text, a text with no binary digits at all, and 32 characters of
    // which one is not a digit.
    for (const std::string &text : { std::string(), std::string("找不到 mp3 头部：（"),
             std::string("1111111111111011x001000001100100") }) {
        StreamInfo info;
        info.HeaderBits = text;
        EXPECT_FALSE(DecodeFields(info)) << text;
    }
}

struct ResampleCase
{
    const char *name;
    std::uint32_t header;
    std::int32_t target;
    const char *expected; // "0": the header is unusable
};

void PrintTo(const ResampleCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResampleCheckTest : public testing::TestWithParam<ResampleCase>
{
};

TEST_P(ResampleCheckTest, AnswersOneOrTwo)
{
    const ResampleCase &c = GetParam();
    StreamInfo info;
    info.HeaderBits = HeaderText(c.header);
    // A header that DecodeFields rejects is written as "0" here, which keeps unusable headers
    // apart from the answers "1" and "2".
    const std::string answer = DecodeFields(info) ? std::string(ResampleAnswer(info, c.target)) : "0";
    EXPECT_EQ(answer, c.expected);
}

// MPEG 2 and 2.5 headers give "2" once the target goes above 160 (e.g. 161) and "1" at 160 or
// below, negatives included. MPEG 1 gives "1" at any target. The sample rate index is not
// consulted, so the reserved index 11 still gives "2".
INSTANTIATE_TEST_SUITE_P(Targets, ResampleCheckTest,
    testing::Values(ResampleCase { "Mpeg2At192", 0xFFF38044, 192, "2" },
        ResampleCase { "Mpeg2At160", 0xFFF38044, 160, "1" },
        ResampleCase { "Mpeg2At161", 0xFFF38044, 161, "2" },
        ResampleCase { "Mpeg25At192", 0xFFE34844, 192, "2" },
        ResampleCase { "Mpeg25At160", 0xFFE34844, 160, "1" },
        ResampleCase { "Mpeg1At256", 0xFFFB9064, 256, "1" },
        ResampleCase { "Mpeg1At32", 0xFFFB9064, 32, "1" },
        ResampleCase { "NegativeTarget", 0xFFF38044, -192, "1" },
        ResampleCase { "SampleRateIndex11IsNotChecked", 0xFFF38C44, 192, "2" },
        ResampleCase { "FreeFormatIsUnusable", 0xFFF30044, 192, "0" },
        ResampleCase { "ReservedLayerIsUnusable", 0xFFF18044, 192, "0" }),
    [](const testing::TestParamInfo<ResampleCase> &info) { return std::string(info.param.name); });

} // namespace
