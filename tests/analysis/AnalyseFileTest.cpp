#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "BitratePresets.h"
#include "HeaderSearch.h"
#include "SizeText.h"
#include "SourceAnalysis.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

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
    FileEstimate Analyse(const Bytes &bytes)
    {
        WriteBytes(file, bytes);
        return AnalyseFile(file, PresetBitrate(DefaultPresetIndex));
    }

    TempDir dir;
    std::filesystem::path file = dir / "song.mp3";
};

struct BytesCase
{
    const char *name;
    Bytes bytes;
    std::int64_t sync; // where the search stops; -1: no sync at all
    bool estimates; // the list shows a size rather than "错误 "
    bool resampleAt192; // the encoder is told to resample for 192 kbit/s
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
    const FileEstimate estimate = Analyse(c.bytes);
    const SourceAnalysis analysis = AnalyseSource(file);
    EXPECT_EQ(analysis.syncOffset, c.sync);
    EXPECT_EQ(estimate.size.sourceBytes, static_cast<std::int64_t>(c.bytes.size()));
    if (c.estimates) {
        // The figure is the estimate of the analysis behind the outcome, at the bitrate asked for.
        ASSERT_EQ(estimate.outcome, EstimateOutcome::Estimated);
        ASSERT_TRUE(estimate.basis.has_value());
        const std::int64_t bytes = EstimateResultBytes(*estimate.basis, 80, 0);
        EXPECT_GT(bytes, 0);
        EXPECT_EQ(estimate.size.resultBytes, bytes);
        EXPECT_EQ(
            EstimateText(estimate.outcome, estimate.size, "."), SizeToText(static_cast<float>(bytes), "."));
    } else {
        EXPECT_EQ(estimate.outcome, EstimateOutcome::NoHeader);
        EXPECT_FALSE(estimate.basis.has_value());
        EXPECT_EQ(EstimateText(estimate.outcome, estimate.size, "."), AnalysisTexts::Error);
    }
    EXPECT_EQ(analysis.needsResample(192), c.resampleAt192);
}

INSTANTIATE_TEST_SUITE_P(Files, AnalyseBytesTest,
    testing::Values(BytesCase { "HeaderAtStart", Mpeg1Layer3At128 + Fill(996), 0, true, false },
        BytesCase { "Mpeg2HeaderAfterZeros", Fill(40) + Mpeg2Layer3At64 + Fill(756), 40, true, true },
        BytesCase { "EmptyFile", {}, -1, false, false },
        BytesCase { "NoElevenOneBits", Fill(3000, 0x7F), -1, false, false },
        // 7F F0 holds the sync at bit 2; the search moves on byte by byte to FF FB.
        BytesCase { "MisalignedSyncFirst", Bytes { 0x00, 0x7F, 0xF0, 0x00 } + Mpeg1Layer3At128 + Fill(992), 4,
            true, false },
        BytesCase { "MisalignedSyncAtEnd", Fill(10) + Bytes { 0x7F, 0xF0 }, -1, false, false },
        BytesCase { "RejectedHeaderDoesNotResume",
            Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Mpeg1Layer3At128 + Fill(992), 0, false, false },
        BytesCase { "FreeFormat", Bytes { 0xFF, 0xFB, 0x00, 0x64 } + Fill(996), 0, false, false },
        // A reserved sample rate leaves no header to resample.
        BytesCase { "SampleRateIndex11", Bytes { 0xFF, 0xF3, 0x8C, 0x44 } + Fill(996), 0, false, false },
        // A 2-byte read at the end leaves the window's third byte as the last byte of the file, so
        // FF E2 reads as FF E2 E2 E2: MPEG 2.5 Layer III at 160 kbit/s.
        BytesCase { "ShortReadRepeatsLastByte", Bytes { 0x00, 0xFF, 0xE2 }, 1, true, true },
        // With no earlier read the window's third byte is still zero: free format.
        BytesCase { "ShortReadWithoutEarlierRead", Bytes { 0xFF, 0xE2 }, 0, false, false },
        // A 1-byte read leaves the window's second byte as the last byte: FF FF, a sync, but a
        // header with the bad bitrate index.
        BytesCase { "LoneFFAtEnd", Fill(20) + Bytes { 0xFF }, 20, false, false },
        // A leading ID3v2 tag whose picture holds FF D8 FF E0 is skipped: the frame after it counts.
        BytesCase { "TagWithPictureIsSkipped",
            Id3v2Header(20) + Fill(6) + JpegStart + Fill(10) + Mpeg1Layer3At128 + Fill(966), 30, true,
            false },
        BytesCase { "StackedTagsAreSkipped",
            Id3v2Header(4) + JpegStart + Id3v2Header(4) + JpegStart + Mpeg2Layer3At64 + Fill(768), 28, true,
            true },
        BytesCase { "FooterFlagSkipsTenMore",
            Id3v2Header(4, 0x10) + JpegStart + Bytes { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 4 }
                + Mpeg1Layer3At128 + Fill(972),
            24, true, false },
        // A tag that claims more bytes than the file has is searched like any other bytes.
        BytesCase { "TagLargerThanFileIsNotSkipped",
            Id3v2Header(5000) + JpegStart + Mpeg1Layer3At128 + Fill(982), 12, false, false },
        BytesCase {
            "FileThatIsAllTag", Id3v2Header(10) + JpegStart + Mpeg1Layer3At128 + Fill(2), -1, false, false }),
    [](const testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

// A constant-bitrate source without tags is estimated close to the plain bitrate ratio: 5,000,000
// bytes at 128 kbit/s are 312.5 s, which take 3,125,000 bytes at 80 kbit/s, plus the encoder's
// Info frame and a frame or two of padding.
TEST_F(AnalyseFileTest, FiveMillionByteFileAt128)
{
    WriteBytes(file, Mpeg1Layer3At128);
    std::filesystem::resize_file(file, 5'000'000);
    const FileEstimate estimate = AnalyseFile(file, 80);
    ASSERT_EQ(estimate.outcome, EstimateOutcome::Estimated);
    EXPECT_EQ(estimate.size.sourceBytes, 5'000'000);
    EXPECT_GT(estimate.size.resultBytes, 3'125'000);
    EXPECT_LT(estimate.size.resultBytes, 3'125'000 + 2'000);
    const std::string text = EstimateText(estimate.outcome, estimate.size, ".");
    EXPECT_EQ(text.substr(0, 4), "2.98");
    EXPECT_EQ(text.substr(text.size() - 3), " Mb");
    EXPECT_EQ(EstimateText(estimate.outcome, estimate.size, ","), "2,98 Mb");
}

TEST_F(AnalyseFileTest, FileOverTwoGigabytes)
{
    WriteBytes(file, Mpeg1Layer3At128);
    std::filesystem::resize_file(file, 3ll * 1024 * 1024 * 1024);
    const FileEstimate estimate = AnalyseFile(file, 80);
    EXPECT_EQ(estimate.size.sourceBytes, 3ll * 1024 * 1024 * 1024);
    EXPECT_EQ(EstimateText(estimate.outcome, estimate.size, ".").substr(0, 8), "1920.000");
    EXPECT_NEAR(static_cast<double>(estimate.size.resultBytes), 0.625 * 3ll * 1024 * 1024 * 1024, 4000.0);
}

TEST_F(AnalyseFileTest, BitrateOutsideThePresetsEstimatesNothing)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    const FileEstimate estimate
        = AnalyseFile(file, PresetBitrate(static_cast<std::int32_t>(BitratePresets.size())));
    EXPECT_EQ(estimate.outcome, EstimateOutcome::Estimated);
    EXPECT_EQ(estimate.size.resultBytes, 0);
    EXPECT_EQ(estimate.size.encoderOutputBytes, 0);
    EXPECT_EQ(EstimateText(estimate.outcome, estimate.size, "."), "0 字节 ");
}

TEST_F(AnalyseFileTest, ResultTagComesFromTheSeam)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    const FileEstimate withoutTag = AnalyseFile(file, 80);
    std::filesystem::path asked;
    const FileEstimate withTag = AnalyseFile(file, 80, [&](const std::filesystem::path &source) {
        asked = source;
        return std::int64_t { 4096 };
    });
    EXPECT_EQ(asked, file);
    EXPECT_EQ(withTag.resultTagBytes, 4096);
    EXPECT_EQ(withTag.size.resultBytes, withoutTag.size.resultBytes + 4096);
    EXPECT_EQ(withTag.size.encoderOutputBytes, withoutTag.size.encoderOutputBytes)
        << "the transfer writes the tag after the encoder";
}

struct NoEstimateCase
{
    const char *name;
    std::function<std::filesystem::path(const TempDir &)> make; // the path to analyse
    EstimateOutcome outcome;
    const char *text;
};

void PrintTo(const NoEstimateCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoEstimateTest : public testing::TestWithParam<NoEstimateCase>
{
};

// Without an estimate nothing of the file is kept and its result's tag is never read.
TEST_P(NoEstimateTest, KeepsNothingAndAsksForNoTag)
{
    const NoEstimateCase &c = GetParam();
    TempDir dir;
    const std::filesystem::path path = c.make(dir);
    bool asked = false;
    const FileEstimate estimate = AnalyseFile(path, 80, [&](const std::filesystem::path &) {
        asked = true;
        return std::int64_t { 4096 };
    });
    EXPECT_EQ(estimate.outcome, c.outcome);
    EXPECT_FALSE(estimate.basis.has_value());
    EXPECT_FALSE(asked);
    EXPECT_EQ(estimate.resultTagBytes, 0);
    EXPECT_EQ(estimate.size.resultBytes, 0);
    EXPECT_EQ(EstimateText(estimate.outcome, estimate.size, "."), c.text);
}

INSTANTIATE_TEST_SUITE_P(Files, NoEstimateTest,
    testing::Values(NoEstimateCase { "MissingFile", [](const TempDir &d) { return d / "gone.mp3"; },
                        EstimateOutcome::Missing, "0" },
        NoEstimateCase { "MissingFolder", [](const TempDir &d) { return d / "no-folder" / "gone.mp3"; },
            EstimateOutcome::Missing, "0" },
        NoEstimateCase {
            "Folder", [](const TempDir &d) { return d.path(); }, EstimateOutcome::NoHeader, "错误 " },
        NoEstimateCase { "Device", [](const TempDir &) { return std::filesystem::path("/dev/null"); },
            EstimateOutcome::NoHeader, "错误 " },
        NoEstimateCase { "ReservedSampleRate",
            [](const TempDir &d) {
                WriteBytes(d / "song.mp3", Bytes { 0xFF, 0xFB, 0x9C, 0x64 } + Fill(996));
                return d / "song.mp3";
            },
            EstimateOutcome::NoHeader, "错误 " }),
    [](const testing::TestParamInfo<NoEstimateCase> &info) { return std::string(info.param.name); });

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

TEST_F(AnalyseFileTest, FolderIsUnreadableToTheSearch)
{
    EXPECT_EQ(FindFrameHeader(dir.path()).outcome, HeaderSearch::Outcome::Unreadable);
    EXPECT_FALSE(FirstFrameHeader(dir.path()).has_value());
}

TEST_F(AnalyseFileTest, FileWithoutReadPermissionIsAnError)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    ::chmod(file.c_str(), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    EXPECT_EQ(AnalyseFile(file, 80).outcome, EstimateOutcome::NoHeader);
}

TEST_F(AnalyseFileTest, NameWithoutFolderIsLookedUpInCurrentFolder)
{
    WriteBytes(file, Mpeg1Layer3At128 + Fill(996));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const FileEstimate result = AnalyseFile("song.mp3", 80);
    std::filesystem::current_path(previous);
    EXPECT_EQ(result.outcome, EstimateOutcome::Estimated);
    EXPECT_EQ(result.size.resultBytes, AnalyseFile(file, 80).size.resultBytes);
}

struct MediaCase
{
    const char *name;
    const char *file;
    MpegVersion version;
    int layer;
    int bitrate;
    bool resampleAt160;
    bool resampleAt192;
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

    const std::optional<MpegHeader> header = FirstFrameHeader(path);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->version, c.version);
    EXPECT_EQ(header->layer, c.layer);
    EXPECT_EQ(header->bitrate, c.bitrate);

    const SourceAnalysis analysis = AnalyseSource(path);
    EXPECT_EQ(analysis.needsResample(160), c.resampleAt160);
    EXPECT_EQ(analysis.needsResample(192), c.resampleAt192);
    const FileEstimate estimate = AnalyseFile(path, 80);
    ASSERT_EQ(estimate.outcome, EstimateOutcome::Estimated);
    const std::string text = EstimateText(estimate.outcome, estimate.size, ".");
    EXPECT_NE(text.find(" Kb"), std::string::npos) << text;
    // Three seconds at 80 kbit/s (an 8 kHz source stays at its rate, where MPEG 2.5 tops at
    // 64 kbit/s), and up to a quarter second of the encoder's delay, padding and Info frame.
    const double seconds = 3.0;
    const double bytesPerSecond = (c.version == MpegVersion::Mpeg25 ? 64.0 : 80.0) * 125.0;
    EXPECT_GT(static_cast<double>(estimate.size.resultBytes), seconds * bytesPerSecond);
    EXPECT_LT(static_cast<double>(estimate.size.resultBytes), (seconds + 0.25) * bytesPerSecond);
    // No tag: while it runs, the encoder's output grows to the estimate.
    EXPECT_EQ(estimate.size.encoderOutputBytes, estimate.size.resultBytes);
    EXPECT_EQ(estimate.size.sourceBytes, static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

INSTANTIATE_TEST_SUITE_P(Encoders, RealMediaTest,
    testing::Values(MediaCase { "LameMpeg1", "mpeg1.mp3", MpegVersion::Mpeg1, 3, 128, false, false },
        MediaCase { "LameMpeg1NoInfoFrame", "mpeg1-noinfo.mp3", MpegVersion::Mpeg1, 3, 96, false, false },
        MediaCase { "LameMpeg2", "mpeg2.mp3", MpegVersion::Mpeg2, 3, 64, false, true },
        MediaCase { "LameMpeg25", "mpeg25.mp3", MpegVersion::Mpeg25, 3, 32, false, true },
        MediaCase { "TwolameMpeg1Layer2", "layer2.mp2", MpegVersion::Mpeg1, 2, 192, false, false },
        MediaCase { "TwolameMpeg2Layer2", "layer2-mpeg2.mp2", MpegVersion::Mpeg2, 2, 64, false, true }),
    [](const testing::TestParamInfo<MediaCase> &info) { return std::string(info.param.name); });

} // namespace
