/*
 * Checks EncoderArguments, which turns the resample flag, the source's layer, the encoder options
 * and the two paths into the encoder's argument list, or an empty list when no encoder should
 * start. Each case compares one call with a whole list, so order matters: the input layer flag, an
 * optional "--resample 44100", "-c", "-q<quality>", "-m<mode letter>", "-b<bitrate>", then source
 * and target.
 */
#include "EncoderArguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

struct ArgumentsCase
{
    const char *name;
    bool resample;
    // Layer of the source; only 1 to 3 give a list, each with its own --mp<n>input flag.
    int layer;
    // In the cases the braces give bitrate, quality and channel mode, as the -b, -q and -m values
    // of the expected lists show.
    EncoderOptions options;
    std::string source;
    std::string target;
    Arguments expected; // empty: no encoder is started
};

void PrintTo(const ArgumentsCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncoderArgumentsTest : public testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(EncoderArgumentsTest, BuildsTheListOrNothing)
{
    const ArgumentsCase &c = GetParam();
    EXPECT_EQ(EncoderArguments(c.resample, c.layer, c.options, c.source, c.target), c.expected);
}

// Absolute paths with a blank, each passed as one argument.
const std::string Source = "/music/My Song.mp3";
const std::string Target = "/music/My Song.lite.mp3";

// A path that begins with '-' gains a "./" prefix so it cannot read as an option, e.g. "--help"
// becomes "./--help"; a path starting with '/' or a relative one whose first character is not '-'
// passes byte for byte. A layer outside 1–3 or a bitrate of zero or less gives no list.
INSTANTIATE_TEST_SUITE_P(Answers, EncoderArgumentsTest,
    testing::Values(
        ArgumentsCase { "ResampleStereo192", true, 3, { 192, 2, ChannelMode::Stereo }, Source, Target,
            { "--mp3input", "--resample", "44100", "-c", "-q2", "-ms", "-b192", Source, Target } },
        ArgumentsCase { "KeepRateAuto32Best", false, 3, { 32, 0, ChannelMode::Auto }, Source, Target,
            { "--mp3input", "-c", "-q0", "-ma", "-b32", Source, Target } },
        ArgumentsCase { "KeepRateMono256Fastest", false, 3, { 256, 9, ChannelMode::Mono }, Source, Target,
            { "--mp3input", "-c", "-q9", "-mm", "-b256", Source, Target } },
        ArgumentsCase { "AutoMode", false, 3, { 128, 5, ChannelMode::Auto }, Source, Target,
            { "--mp3input", "-c", "-q5", "-ma", "-b128", Source, Target } },
        ArgumentsCase { "Layer1Source", false, 1, { 64, 3, ChannelMode::Stereo }, Source, Target,
            { "--mp1input", "-c", "-q3", "-ms", "-b64", Source, Target } },
        ArgumentsCase { "Layer2SourceResampled", true, 2, { 224, 4, ChannelMode::Mono }, Source, Target,
            { "--mp2input", "--resample", "44100", "-c", "-q4", "-mm", "-b224", Source, Target } },
        ArgumentsCase { "PathsKeepEveryByte", false, 3, { 128, 2, ChannelMode::Stereo },
            "/a \"b\" 'c' $d;e\n\xff.mp3", "/-x/--y.lite.mp3",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "/a \"b\" 'c' $d;e\n\xff.mp3",
                "/-x/--y.lite.mp3" } },
        ArgumentsCase { "RelativeDashPathsGuarded", false, 3, { 128, 2, ChannelMode::Stereo }, "-h.mp3",
            "--help", { "--mp3input", "-c", "-q2", "-ms", "-b128", "./-h.mp3", "./--help" } },
        ArgumentsCase { "LoneDashIsAFile", false, 3, { 128, 2, ChannelMode::Stereo }, "-", "-",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "./-", "./-" } },
        ArgumentsCase { "RelativePathKept", false, 3, { 128, 2, ChannelMode::Stereo }, "a/-b.mp3",
            "x.lite.mp3", { "--mp3input", "-c", "-q2", "-ms", "-b128", "a/-b.mp3", "x.lite.mp3" } },
        ArgumentsCase { "NoLayer", false, 0, { 128, 2, ChannelMode::Stereo }, Source, Target, {} },
        ArgumentsCase { "LayerOutOfRange", true, 4, { 128, 2, ChannelMode::Stereo }, Source, Target, {} },
        ArgumentsCase { "NoBitrate", false, 3, { 0, 2, ChannelMode::Stereo }, Source, Target, {} },
        ArgumentsCase { "NegativeBitrate", true, 3, { -8, 2, ChannelMode::Stereo }, Source, Target, {} }),
    [](const testing::TestParamInfo<ArgumentsCase> &info) { return info.param.name; });

} // namespace
