#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "BitratePresets.h"
#include "HeaderSearch.h"
#include "SizeText.h"
#include "SourceAnalysis.h"
#include "StreamInfo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An ID3v2.3 header declaring `size` bytes after it, with the given flags byte.
Bytes Id3v2Header(std::uint32_t size, std::uint8_t flags = 0)
{
    return { 'I', 'D', '3', 3, 0, flags, static_cast<std::uint8_t>((size >> 21) & 0x7F),
        static_cast<std::uint8_t>((size >> 14) & 0x7F), static_cast<std::uint8_t>((size >> 7) & 0x7F),
        static_cast<std::uint8_t>(size & 0x7F) };
}

const Bytes Mpeg1Layer3At128 { 0xFF, 0xFB, 0x90, 0x64 };
const Bytes Mpeg2Layer3At64 { 0xFF, 0xF3, 0x80, 0x44 };
const Bytes JpegStart { 0xFF, 0xD8, 0xFF, 0xE0 };

class AnalyseFileTest : public testing::Test
{
protected:
    std::string Analyse(const Bytes &bytes, std::int32_t target = 0, std::uint8_t accumulate = 0)
    {
        WriteBytes(file, bytes);
        return AnalyseFile(file, target, accumulate, context);
    }

    TempDir dir;
    std::filesystem::path file = dir / "song.mp3";
    EstimateTotals totals;
    EstimateContext context { totals, 5 };
};

struct BytesCase
{
    const char *name;
    Bytes bytes;
    std::int64_t sync; // where the search stops; -1: no sync at all
    bool estimates; // estimate mode gives a size text rather than "错误 "
    const char *at192; // resample check at 192 kbit/s
};

void PrintTo(const BytesCase &c, std::ostream *os)
{
    *os << c.name;
}

class AnalyseBytesTest : public AnalyseFileTest, public testing::WithParamInterface<BytesCase>
{
};

TEST_P(AnalyseBytesTest, EstimateAndResampleCheck)
{
    const BytesCase &c = GetParam();
    const std::string estimate = Analyse(c.bytes, 0);
    EXPECT_EQ(AnalyseSource(file).syncOffset, c.sync);
    if (c.estimates) {
        // The figure is the estimate of the analysis behind the text, at the preset selected.
        const SourceAnalysis analysis = AnalyseSource(file);
        ASSERT_TRUE(analysis.header.has_value());
        const std::int64_t bytes = EstimateResultBytes(analysis.basis(), PresetBitrate(5), 0);
        EXPECT_GT(bytes, 0);
        EXPECT_EQ(totals.LastEstimate, static_cast<float>(bytes));
        EXPECT_EQ(estimate, SizeToText(static_cast<float>(bytes), "."));
    } else {
        EXPECT_EQ(estimate, AnalysisTexts::Error);
    }
    EXPECT_EQ(Analyse(c.bytes, 192), c.at192);
}

INSTANTIATE_TEST_SUITE_P(Files, AnalyseBytesTest,
    testing::Values(BytesCase { "HeaderAtStart", Mpeg1Layer3At128 + Fill(996), 0, true, "1" },
        BytesCase { "Mpeg2HeaderAfterZeros", Fill(40) + Mpeg2Layer3At64 + Fill(756), 40, true, "2" },
        BytesCase { "EmptyFile", {}, -1, false, "错误 " },
        BytesCase { "NoElevenOneBits", Fill(3000, 0x7F), -1, false, "错误 " },
        // 7F F0 holds the sync at bit 2; the search moves on byte by byte to FF FB.
        BytesCase { "MisalignedSyncFirst", Bytes { 0x00, 0x7F, 0xF0, 0x00 } + Mpeg1Layer3At128 + Fill(992), 4,
            true, "1" },
        BytesCase { "MisalignedSyncAtEnd", Fill(10) + Bytes { 0x7F, 0xF0 }, -1, false, "错误 " },
        BytesCase { "RejectedHeaderDoesNotResume",
            Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Mpeg1Layer3At128 + Fill(992), 0, false, "错误 " },
        BytesCase { "FreeFormat", Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Fill(996), 0, false, "错误 " },
        BytesCase { "SampleRateIndex11", Bytes { 0xFF, 0xF3, 0x8C, 0x44 } + Fill(996), 0, false, "2" },
        // A 2-byte read at the end leaves the window's third byte as the last byte of the file, so
        // FF E2 reads as FF E2 E2 E2: MPEG 2.5 Layer III at 160 kbit/s.
        BytesCase { "ShortReadRepeatsLastByte", Bytes { 0x00, 0xFF, 0xE2 }, 1, true, "2" },
        // With no earlier read the window's third byte is still zero: free format.
        BytesCase { "ShortReadWithoutEarlierRead", Bytes { 0xFF, 0xE2 }, 0, false, "错误 " },
        // A 1-byte read leaves the window's second byte as the last byte: FF FF, a sync, but a
        // header with the bad bitrate index.
        BytesCase { "LoneFFAtEnd", Fill(20) + Bytes { 0xFF }, 20, false, "错误 " },
        // A leading ID3v2 tag whose picture holds FF D8 FF E0 is skipped: the frame after it counts.
        BytesCase { "TagWithPictureIsSkipped",
            Id3v2Header(20) + Fill(6) + JpegStart + Fill(10) + Mpeg1Layer3At128 + Fill(966), 30, true, "1" },
        BytesCase { "StackedTagsAreSkipped",
            Id3v2Header(4) + JpegStart + Id3v2Header(4) + JpegStart + Mpeg2Layer3At64 + Fill(768), 28, true,
            "2" },
        BytesCase { "FooterFlagSkipsTenMore",
            Id3v2Header(4, 0x10) + JpegStart + Bytes { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 4 }
                + Mpeg1Layer3At128 + Fill(972),
            24, true, "1" },
        // A tag that claims more bytes than the file has is searched like any other bytes.
        BytesCase { "TagLargerThanFileIsNotSkipped",
            Id3v2Header(5000) + JpegStart + Mpeg1Layer3At128 + Fill(982), 12, false, "错误 " },
        BytesCase { "FileThatIsAllTag", Id3v2Header(10) + JpegStart + Mpeg1Layer3At128 + Fill(2), -1, false,
            "错误 " }),
    [](const testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

// A constant-bitrate source without tags is estimated close to the plain bitrate ratio: 5,000,000
// bytes at 128 kbit/s are 312.5 s, which take 3,125,000 bytes at 80 kbit/s, plus the encoder's
// Info frame and a frame or two of padding.
TEST_F(AnalyseFileTest, FiveMillionByteFileAt128)
{
    WriteBytes(file, Mpeg1Layer3At128);
    std::filesystem::resize_file(file, 5'000'000);
    const std::string text = AnalyseFile(file, 0, 0, context);
    EXPECT_EQ(text.substr(0, 4), "2.98");
    EXPECT_EQ(text.substr(text.size() - 3), " Mb");
    EXPECT_GT(totals.LastEstimate, 3'125'000.0f);
    EXPECT_LT(totals.LastEstimate, 3'125'000.0f + 2'000.0f);
    context.decimalSeparator = ",";
    EXPECT_EQ(AnalyseFile(file, 0, 0, context), "2,98 Mb");
}

TEST_F(AnalyseFileTest, FileOverTwoGigabytes)
{
    WriteBytes(file, Mpeg1Layer3At128);
    std::filesystem::resize_file(file, 3ll * 1024 * 1024 * 1024);
    EXPECT_EQ(AnalyseFile(file, 0, 0, context).substr(0, 8), "1920.000");
    EXPECT_NEAR(totals.LastEstimate, 0.625 * 3ll * 1024 * 1024 * 1024, 4000.0);
}

TEST_F(AnalyseFileTest, PresetOutsideTheTableEstimatesNothing)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    context.presetIndex = 13;
    EXPECT_EQ(AnalyseFile(file, 0, 1, context), "0 字节 ");
    EXPECT_EQ(totals.LastEstimate, 0.0f);
    EXPECT_EQ(totals.Total, 0.0f);
}

TEST_F(AnalyseFileTest, ResultTagComesFromTheSeam)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    AnalyseFile(file, 0, 0, context);
    const float withoutTag = totals.LastEstimate;
    std::filesystem::path asked;
    context.resultTagBytes = [&](const std::filesystem::path &source) {
        asked = source;
        return std::int64_t { 4096 };
    };
    AnalyseFile(file, 0, 0, context);
    EXPECT_EQ(asked, file);
    EXPECT_EQ(totals.LastEstimate, withoutTag + 4096.0f);
}

TEST_F(AnalyseFileTest, ErrorLeavesTheTotalsAsTheyWere)
{
    WriteBytes(file, Bytes { 0xFF, 0xFB, 0x9C, 0x64 } + Fill(996)); // sampling-frequency index 11
    totals = { 0.5f, 7.0f, 9.0f };
    EXPECT_EQ(AnalyseFile(file, 0, 1, context), AnalysisTexts::Error);
    EXPECT_EQ(totals.Ratio, 0.5f);
    EXPECT_EQ(totals.LastEstimate, 7.0f);
    EXPECT_EQ(totals.Total, 9.0f);
}

TEST_F(AnalyseFileTest, SyncFoundAcrossChunkBoundaries)
{
    // The header straddles the reader's 64 KiB chunks in one case and starts right after one.
    for (const std::size_t lead : { std::size_t { 65535 }, std::size_t { 65536 }, std::size_t { 65534 } }) {
        WriteBytes(file, Fill(lead, 0x11) + Mpeg1Layer3At128 + Fill(100));
        const HeaderSearch search = FindFrameHeader(file);
        EXPECT_EQ(search.outcome, HeaderSearch::Outcome::Found) << lead;
        EXPECT_EQ(search.headerOffset, static_cast<std::int64_t>(lead));
        EXPECT_EQ(search.headerBytes, (std::array<std::uint8_t, 4> { 0xFF, 0xFB, 0x90, 0x64 }));
    }
}

TEST_F(AnalyseFileTest, AccumulateAddsOnlyInEstimateMode)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    AnalyseFile(file, 0, 1, context);
    const float estimate = totals.LastEstimate;
    EXPECT_GT(estimate, 0.0f);
    EXPECT_EQ(totals.Total, estimate);
    AnalyseFile(file, 192, 1, context);
    EXPECT_EQ(totals.Total, estimate);
    context.running = true;
    AnalyseFile(file, 0, 1, context);
    EXPECT_EQ(totals.Total, estimate);
}

TEST_F(AnalyseFileTest, MissingFileGivesZeroAndTouchesNothing)
{
    totals.Ratio = 0.25f;
    EXPECT_EQ(AnalyseFile(dir / "gone.mp3", 0, 1, context), "0");
    EXPECT_EQ(AnalyseFile(dir / "gone.mp3", 192, 0, context), "0");
    EXPECT_EQ(AnalyseFile(dir / "no-folder" / "gone.mp3", 0, 0, context), "0");
    EXPECT_EQ(totals.Ratio, 0.25f);
}

TEST_F(AnalyseFileTest, FolderAndDeviceAreErrors)
{
    EXPECT_EQ(AnalyseFile(dir.path(), 0, 0, context), AnalysisTexts::Error);
    EXPECT_EQ(AnalyseFile("/dev/null", 0, 0, context), AnalysisTexts::Error);
    EXPECT_EQ(FindFrameHeader(dir.path()).outcome, HeaderSearch::Outcome::Unreadable);
}

TEST_F(AnalyseFileTest, FileWithoutReadPermissionIsAnError)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    ::chmod(file.c_str(), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    EXPECT_EQ(AnalyseFile(file, 0, 0, context), AnalysisTexts::Error);
}

TEST_F(AnalyseFileTest, NameWithoutFolderIsLookedUpInCurrentFolder)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string result = AnalyseFile("song.mp3", 0, 0, context);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, AnalyseFile(file, 0, 0, context));
    EXPECT_NE(result, AnalysisTexts::Error);
}

struct MediaCase
{
    const char *name;
    const char *file;
    int version;
    int layer;
    int bitrate;
    const char *at160;
    const char *at192;
};

void PrintTo(const MediaCase &c, std::ostream *os)
{
    *os << c.name;
}

class RealMediaTest : public testing::TestWithParam<MediaCase>
{
};

// Files written by lame and twolame at test time.
TEST_P(RealMediaTest, DecodesFirstFrameOfEncoderOutput)
{
    const MediaCase &c = GetParam();
    const auto path = MediaFile(c.file);
    const HeaderSearch search = FindFrameHeader(path);
    ASSERT_EQ(search.outcome, HeaderSearch::Outcome::Found);
    EXPECT_EQ(search.headerOffset, 0);

    const std::optional<StreamInfo> decoded = FirstFrameInfo(path);
    ASSERT_TRUE(decoded.has_value());
    const StreamInfo &info = *decoded;
    EXPECT_EQ(info.VersionCode, c.version);
    EXPECT_EQ(info.LayerCode, c.layer);
    EXPECT_EQ(info.Bitrate, c.bitrate);

    EstimateTotals totals;
    EstimateContext context { totals, 5 };
    EXPECT_EQ(AnalyseFile(path, 160, 0, context), c.at160);
    EXPECT_EQ(AnalyseFile(path, 192, 0, context), c.at192);
    const std::string estimate = AnalyseFile(path, 0, 0, context);
    EXPECT_NE(estimate.find(" Kb"), std::string::npos) << estimate;
    // Three seconds at 80 kbit/s (an 8 kHz source stays at its rate, where MPEG 2.5 tops at
    // 64 kbit/s), and up to a quarter second of the encoder's delay, padding and Info frame.
    const float seconds = 3.0f;
    const float bytesPerSecond = (c.version == 30 ? 64.0f : 80.0f) * 125.0f;
    EXPECT_GT(totals.LastEstimate, seconds * bytesPerSecond);
    EXPECT_LT(totals.LastEstimate, (seconds + 0.25f) * bytesPerSecond);
    // No tag: while it runs, the encoder's output grows to the estimate.
    EXPECT_FLOAT_EQ(totals.Ratio * static_cast<float>(std::filesystem::file_size(path)), totals.LastEstimate);
}

INSTANTIATE_TEST_SUITE_P(Encoders, RealMediaTest,
    testing::Values(MediaCase { "LameMpeg1", "mpeg1.mp3", 10, 3, 128, "1", "1" },
        MediaCase { "LameMpeg1NoInfoFrame", "mpeg1-noinfo.mp3", 10, 3, 96, "1", "1" },
        MediaCase { "LameMpeg2", "mpeg2.mp3", 20, 3, 64, "1", "2" },
        MediaCase { "LameMpeg25", "mpeg25.mp3", 30, 3, 32, "1", "2" },
        MediaCase { "TwolameMpeg1Layer2", "layer2.mp2", 10, 2, 192, "1", "1" },
        MediaCase { "TwolameMpeg2Layer2", "layer2-mpeg2.mp2", 20, 2, 64, "1", "2" }),
    [](const testing::TestParamInfo<MediaCase> &info) { return std::string(info.param.name); });

} // namespace
