// The analysis against the real encoder: the stream LAME chooses, the size it writes, and the
// check of its results.
#include "BitratePresets.h"
#include "FrameChain.h"
#include "LameOutput.h"
#include "ResultCheck.h"
#include "RunLame.h"
#include "SourceAnalysis.h"
#include "TempDir.h"
#include "VbrHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Joins the name to the directory fixed at build time by BRIM_ANALYSIS_MEDIA_DIR; nothing here
// checks that the file exists.
std::filesystem::path AnalysisMedia(std::string_view name)
{
    return std::filesystem::path(BRIM_ANALYSIS_MEDIA_DIR) / name;
}

/// Re-encodes `source` as the run does: the layer's input option, 44.1 kHz for an MPEG 2 or 2.5
/// source above 160 kbit/s, and the audio alone through standard input where junk in front would
/// make the encoder start early.
int Encode(const std::filesystem::path &source, const SourceAnalysis &analysis, int bitrate,
    const std::filesystem::path &target, char mode = 'a', bool wholeFile = false)
{
    // Dereferences the analysed header, so callers must first assert that it is present; a Layer
    // II source, for example, gives --mp2input.
    std::vector<std::string> arguments { "--mp" + std::to_string(analysis.header->layer) + "input" };
    // The resample option goes in only when needsResample holds. The resample cases pin this for a
    // low-rate source: 160 kbit/s keeps the rate, 161 resamples.
    if (analysis.needsResample(bitrate))
        arguments.insert(arguments.end(), { "--resample", "44100" });
    // mode goes straight to -m: 'a' leaves the channel choice to LAME and 'm' makes it mix down to
    // mono. The bitrate goes to -b in kbit/s.
    arguments.insert(
        arguments.end(), { "-c", "-q5", std::string("-m") + mode, "-b" + std::to_string(bitrate) });
    // wholeFile skips the standard-input path, so a test can reproduce what LAME does when it
    // reads the junk before the first frame itself.
    if (analysis.encoderSyncsEarly && !wholeFile) {
        // '-' names standard input as LAME's source; RunLame is handed the file and the first
        // frame's offset to feed it from there.
        arguments.insert(arguments.end(), { "-", target.string() });
        return RunLame(arguments, source, analysis.firstFrameOffset);
    }
    // Otherwise LAME opens the source itself and sees the whole file, leading tags included.
    arguments.insert(arguments.end(), { source.string(), target.string() });
    return RunLame(arguments);
}

// The std::filesystem::file_size overload without an error_code throws filesystem_error when it
// cannot read a size; it never returns a fallback value.
std::int64_t FileBytes(const std::filesystem::path &path)
{
    return static_cast<std::int64_t>(std::filesystem::file_size(path));
}

// One source per sample rate and channel count; mono states what the file itself holds, and it is
// checked before any encode.
struct RateCase
{
    const char *name;
    const char *file;
    bool mono;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const RateCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty fixture: every check lives in the parameterised test.
class LameOutputFormatTest : public testing::TestWithParam<RateCase>
{
};

// For every preset, with the encoder choosing freely and told to mix down to mono: the sample
// rate and bitrate it writes, its Info frame, and the length of its stream.
TEST_P(LameOutputFormatTest, MatchesWhatLameWrites)
{
    const RateCase &c = GetParam();
    const std::filesystem::path source = AnalysisMedia(c.file);
    const SourceAnalysis analysis = AnalyseSource(source);
    ASSERT_TRUE(analysis.header.has_value());
    // Catches a corpus file that does not match its case before the output checks blame the
    // prediction.
    ASSERT_EQ(analysis.header->mono(), c.mono);
    TempDir dir;
    // One path is reused, so each encode overwrites the previous result.
    const std::filesystem::path result = dir / "result.mp3";
    for (const BitratePreset &preset : BitratePresets) {
        for (const char mode : { 'a', 'm' }) {
            SCOPED_TRACE(std::string(preset.text) + " -m" + mode);
            const bool mono = mode == 'm';
            ASSERT_EQ(Encode(source, analysis, preset.bitrate, result, mode), 0);
            const Bytes written = ReadBytes(result);
            const std::optional<MpegHeader> first = MpegHeader::decode(written);
            ASSERT_TRUE(first.has_value());
            // The prediction under test, made from the source analysis alone and never from the
            // written file.
            const LameOutputFormat format = LameOutputFor(analysis.basis(), preset.bitrate, mono);
            EXPECT_EQ(first->sampleRate, format.sampleRate);
            EXPECT_EQ(first->bitrate, format.bitrate);
            // A mono source stays mono even when LAME chooses the mode.
            EXPECT_EQ(first->mono(), mono || c.mono);

            // Any Info frame is the first frame, so it is parsed against the same header.
            const bool info = VbrHeader::parse(*first, written).has_value();
            EXPECT_EQ(info, format.infoFrameBytes > 0);
            if (info) {
                // The Info frame fills one whole frame, so its length is the first header's; for
                // example, 417 bytes at 128 kbit/s and 44.1 kHz.
                EXPECT_EQ(first->frameBytes(), format.infoFrameBytes);
            }
            // The stream length may miss by at most one frame of the first header's length either
            // way; at 128 kbit/s and 44.1 kHz that allows 417 bytes.
            const std::int64_t expected = LameStreamBytes(analysis.basis(), preset.bitrate, mono);
            EXPECT_LE(std::llabs(expected - static_cast<std::int64_t>(written.size())), first->frameBytes())
                << "expected " << expected << ", written " << written.size();
        }
    }
}

// Nine sample rates, each in mono and stereo. The final lambda turns each case's name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Rates, LameOutputFormatTest,
    testing::Values(RateCase { "Mono8000", "rate-8000-1.mp3", true },
        RateCase { "Stereo8000", "rate-8000-2.mp3", false },
        RateCase { "Mono11025", "rate-11025-1.mp3", true },
        RateCase { "Stereo11025", "rate-11025-2.mp3", false },
        RateCase { "Mono12000", "rate-12000-1.mp3", true },
        RateCase { "Stereo12000", "rate-12000-2.mp3", false },
        RateCase { "Mono16000", "rate-16000-1.mp3", true },
        RateCase { "Stereo16000", "rate-16000-2.mp3", false },
        RateCase { "Mono22050", "rate-22050-1.mp3", true },
        RateCase { "Stereo22050", "rate-22050-2.mp3", false },
        RateCase { "Mono24000", "rate-24000-1.mp3", true },
        RateCase { "Stereo24000", "rate-24000-2.mp3", false },
        RateCase { "Mono32000", "rate-32000-1.mp3", true },
        RateCase { "Stereo32000", "rate-32000-2.mp3", false },
        RateCase { "Mono44100", "rate-44100-1.mp3", true },
        RateCase { "Stereo44100", "rate-44100-2.mp3", false },
        RateCase { "Mono48000", "rate-48000-1.mp3", true },
        RateCase { "Stereo48000", "rate-48000-2.mp3", false }),
    [](const testing::TestParamInfo<RateCase> &info) { return std::string(info.param.name); });

// mode goes straight to Encode's -m option and also decides whether the estimates are made for
// mono output.
struct SongCase
{
    const char *name;
    const char *file;
    char mode;
};

void PrintTo(const SongCase &c, std::ostream *os)
{
    *os << c.name;
}

class EstimateAccuracyTest : public testing::TestWithParam<SongCase>
{
};

// Files of 6.5 s: at every preset the estimate of the result (its stream and its leading tag, kept
// whole) and of the encoder's own output while it runs come within 2 % of what LAME writes.
TEST_P(EstimateAccuracyTest, WithinTwoPercentAtEveryPreset)
{
    const SongCase &c = GetParam();
    const std::filesystem::path source = AnalysisMedia(c.file);
    const SourceAnalysis analysis = AnalyseSource(source);
    ASSERT_TRUE(analysis.header.has_value());
    // With the encoder's delay and padding: up to two frames of 72 ms at 8 kHz.
    EXPECT_NEAR(analysis.durationSeconds, 6.5, 0.25);
    const bool mono = c.mode == 'm';
    const EstimateBasis basis = analysis.basis();
    // Bytes of leading tag that LAME copies into its output when it reads the whole file.
    const std::int64_t tag = analysis.tags.encoderCopiedBytes;

    TempDir dir;
    const std::filesystem::path result = dir / "result.mp3";
    double worst = 0.0;
    int worstPreset = 0;
    for (const BitratePreset &preset : BitratePresets) {
        SCOPED_TRACE(preset.text);
        ASSERT_EQ(Encode(source, analysis, preset.bitrate, result, c.mode), 0);
        const std::int64_t written = FileBytes(result);
        // Fed from the first frame, LAME never sees the tag, so its output holds none. Fed the
        // whole file, the copied tag is already counted in written.
        const std::int64_t copied = basis.feedFromFirstFrame ? 0 : tag;
        // The result keeps the tag whole either way. With a 4,000-byte tag and 80,000 bytes
        // written from the first frame, this gives 84,000; when fed whole, written already counts
        // the tag and stays as it is.
        const std::int64_t keptTagResult = written - copied + tag;

        // Signed relative error, positive when the estimate is too large: an estimate of 102,000
        // against 100,000 written gives +0.02, just within the limit.
        const double outputError
            = static_cast<double>(ExpectedEncoderOutputBytes(basis, preset.bitrate, mono) - written)
            / static_cast<double>(written);
        const double resultError
            = static_cast<double>(EstimateResultBytes(basis, preset.bitrate, tag, mono) - keptTagResult)
            / static_cast<double>(keptTagResult);
        EXPECT_LE(std::fabs(outputError), 0.02) << written << " bytes written";
        EXPECT_LE(std::fabs(resultError), 0.02) << keptTagResult << " bytes in the result";
        // Keeps the largest error over both estimates, with its sign, and the preset it came from.
        for (const double error : { outputError, resultError }) {
            if (std::fabs(error) > std::fabs(worst)) {
                worst = error;
                worstPreset = preset.bitrate;
            }
        }
    }
    // Because the comparison is strict, worstPreset stays 0 only when every error at every preset
    // was exactly zero.
    if (worstPreset == 0)
        std::printf("%s: estimate exact at every preset\n", c.name);
    else
        std::printf("%s: worst estimate error %+.3f %% at %d kbit/s\n", c.name, worst * 100.0, worstPreset);
    // RecordProperty adds the figure to gtest's XML report, alongside the printed line.
    RecordProperty("worst_error_percent", std::to_string(worst * 100.0));
}

// cbr.mp3 runs twice, once with LAME choosing the mode and once mixed to mono; every other case
// lets LAME choose.
INSTANTIATE_TEST_SUITE_P(Songs, EstimateAccuracyTest,
    testing::Values(SongCase { "Cbr", "cbr.mp3", 'a' }, SongCase { "CbrMixedToMono", "cbr.mp3", 'm' },
        SongCase { "Vbr", "vbr.mp3", 'a' }, SongCase { "Mpeg2", "mpeg2.mp3", 'a' },
        SongCase { "Mpeg25", "mpeg25.mp3", 'a' }, SongCase { "Mono", "mono.mp3", 'a' },
        SongCase { "WithoutInfoFrame", "noinfo.mp3", 'a' }, SongCase { "Layer2", "layer2.mp2", 'a' },
        SongCase { "Layer2Mpeg2", "layer2-mpeg2.mp2", 'a' }, SongCase { "Cover500KB", "cover.mp3", 'a' },
        SongCase { "Id3v1", "id3v1.mp3", 'a' }, SongCase { "JunkBeforeFirstFrame", "junk.mp3", 'a' }),
    [](const testing::TestParamInfo<SongCase> &info) { return std::string(info.param.name); });

// file is a full path because the cases draw on two media folders, MediaFile's and
// AnalysisMedia's; bitrate is the preset encoded to.
struct CheckCase
{
    const char *name;
    std::filesystem::path file;
    int bitrate;
};

void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResultCheckTest : public testing::TestWithParam<CheckCase>
{
};

// What the encoders make is never rejected: LAME's result of each passes; the same result with its
// audio cut to a third, or replaced by noise, fails.
TEST_P(ResultCheckTest, WholeResultPassesCutResultFails)
{
    const CheckCase &c = GetParam();
    // The frame walk and AnalyseSource read the source independently; the three checks below
    // require them to agree, with durations within 50 ms.
    const FrameChain source = WalkFrameChain(c.file);
    ASSERT_TRUE(source.usable());
    const SourceAnalysis analysis = AnalyseSource(c.file);
    ASSERT_TRUE(analysis.header.has_value());
    EXPECT_EQ(analysis.encoderSyncsEarly, source.encoderSyncsEarly);
    EXPECT_EQ(analysis.firstFrameOffset, source.firstFrameOffset);
    EXPECT_NEAR(analysis.durationSeconds, source.durationSeconds, 0.05);

    TempDir dir;
    const std::filesystem::path result = dir / "result.mp3";
    // Default mode 'a', fed from the first frame when junk would make LAME start early.
    ASSERT_EQ(Encode(c.file, analysis, c.bitrate, result), 0);
    const FrameChain whole = WalkFrameChain(result);
    EXPECT_EQ(CheckResult(source, whole), ResultCheck::Matches)
        << source.durationSeconds << " s against " << whole.durationSeconds << " s";

    Bytes written = ReadBytes(result);
    // Cuts the audio after the leading tag to a third and keeps the tag whole: a 1,000-byte tag in
    // 31,000 bytes leaves 1,000 + 10,000 = 11,000.
    const auto audioStart = static_cast<std::size_t>(whole.tags.leadingEnd);
    written.resize(audioStart + (written.size() - audioStart) / 3);
    WriteBytes(result, written);
    // The cut file still walks as a chain, so the check reports Mismatch, not Unusable.
    EXPECT_EQ(CheckResult(source, WalkFrameChain(result)), ResultCheck::Mismatch);

    // The same length filled with one repeated byte holds no frame chain at all, and the check
    // must call it Unusable.
    WriteBytes(result, Fill(written.size(), 0x5A));
    EXPECT_EQ(CheckResult(source, WalkFrameChain(result)), ResultCheck::Unusable);
}

// Sources made by LAME and by twolame. LameMpeg25Resampled takes mpeg25.mp3 to 256 kbit/s, above
// 160, so the resampling path is encoded and checked too.
INSTANTIATE_TEST_SUITE_P(Encoders, ResultCheckTest,
    testing::Values(CheckCase { "LameMpeg1", MediaFile("mpeg1.mp3"), 64 },
        CheckCase { "LameMpeg1NoInfoFrame", MediaFile("mpeg1-noinfo.mp3"), 128 },
        CheckCase { "LameMpeg2", MediaFile("mpeg2.mp3"), 192 },
        CheckCase { "LameMpeg25", MediaFile("mpeg25.mp3"), 32 },
        CheckCase { "LameMpeg25Resampled", MediaFile("mpeg25.mp3"), 256 },
        CheckCase { "TwolameLayer2", MediaFile("layer2.mp2"), 96 },
        CheckCase { "TwolameLayer2Mpeg2", MediaFile("layer2-mpeg2.mp2"), 224 },
        CheckCase { "LameMinute", MediaFile("long.mp3"), 32 },
        CheckCase { "LameVbr", AnalysisMedia("vbr.mp3"), 112 },
        CheckCase { "LameWithCover", AnalysisMedia("cover.mp3"), 80 },
        CheckCase { "LameWithId3v1", AnalysisMedia("id3v1.mp3"), 48 },
        CheckCase { "JunkBeforeFirstFrame", AnalysisMedia("junk.mp3"), 64 }),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// Fed the whole file, LAME takes the junk in front for the start of the audio and writes a few
// frames of it; the check catches that, and fed from the first frame LAME encodes the file whole.
TEST(JunkBeforeFirstFrameTest, WholeFileGivesACutResultThatFails)
{
    const std::filesystem::path file = AnalysisMedia("junk.mp3");
    const FrameChain source = WalkFrameChain(file);
    const SourceAnalysis analysis = AnalyseSource(file);
    // Unless this file makes LAME start early, the rest of the test proves nothing.
    ASSERT_TRUE(source.encoderSyncsEarly);
    EXPECT_EQ(source.firstFrameOffset, 141);

    TempDir dir;
    const std::filesystem::path result = dir / "result.mp3";
    // With wholeFile true, LAME reads the file itself, junk included.
    ASSERT_EQ(Encode(file, analysis, 64, result, 'a', true), 0);
    const FrameChain cut = WalkFrameChain(result);
    EXPECT_LT(cut.durationSeconds, 1.0);
    // NE rather than EQ Mismatch: any verdict other than Matches counts as caught.
    EXPECT_NE(CheckResult(source, cut), ResultCheck::Matches);

    // The default path feeds from the first frame and gives the whole audio.
    ASSERT_EQ(Encode(file, analysis, 64, result), 0);
    EXPECT_EQ(CheckResult(source, WalkFrameChain(result)), ResultCheck::Matches);
}

} // namespace
