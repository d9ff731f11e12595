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
    std::string answer;
    int layer;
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
    EXPECT_EQ(EncoderArguments(c.answer, c.layer, c.options, c.source, c.target), c.expected);
}

const std::string Source = "/music/My Song.mp3";
const std::string Target = "/music/My Song.lite.mp3";

// Preset items: 0 is 32 kbit/s, 4 is 64, 8 is 128, 10 is 192, 12 (the last) is 256.
INSTANTIATE_TEST_SUITE_P(Answers, EncoderArgumentsTest,
    testing::Values(
        ArgumentsCase { "ResampleStereo192", "2", 3, { 10, 2, 1, 1 }, Source, Target,
            { "--mp3input", "--resample", "44100", "-c", "-q2", "-ms", "-b192", Source, Target } },
        ArgumentsCase { "KeepRateAuto32Best", "1", 3, { 0, 0, 0, 1 }, Source, Target,
            { "--mp3input", "-c", "-q0", "-ma", "-b32", Source, Target } },
        ArgumentsCase { "KeepRateMono256Fastest", "1", 3, { 12, 9, 2, 3 }, Source, Target,
            { "--mp3input", "-c", "-q9", "-mm", "-b256", Source, Target } },
        ArgumentsCase { "UnknownModeIsAuto", "1", 3, { 8, 5, 7, 1 }, Source, Target,
            { "--mp3input", "-c", "-q5", "-ma", "-b128", Source, Target } },
        ArgumentsCase { "Layer1Source", "1", 1, { 4, 3, 1, 1 }, Source, Target,
            { "--mp1input", "-c", "-q3", "-ms", "-b64", Source, Target } },
        ArgumentsCase { "Layer2SourceResampled", "2", 2, { 11, 4, 2, 0 }, Source, Target,
            { "--mp2input", "--resample", "44100", "-c", "-q4", "-mm", "-b224", Source, Target } },
        ArgumentsCase { "PathsKeepEveryByte", "1", 3, { 8, 2, 1, 1 }, "/a \"b\" 'c' $d;e\n\xff.mp3",
            "/-x/--y.lite.mp3",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "/a \"b\" 'c' $d;e\n\xff.mp3",
                "/-x/--y.lite.mp3" } },
        ArgumentsCase { "RelativeDashPathsGuarded", "1", 3, { 8, 2, 1, 1 }, "-h.mp3", "--help",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "./-h.mp3", "./--help" } },
        ArgumentsCase { "LoneDashIsAFile", "1", 3, { 8, 2, 1, 1 }, "-", "-",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "./-", "./-" } },
        ArgumentsCase { "RelativePathKept", "1", 3, { 8, 2, 1, 1 }, "a/-b.mp3", "x.lite.mp3",
            { "--mp3input", "-c", "-q2", "-ms", "-b128", "a/-b.mp3", "x.lite.mp3" } },
        ArgumentsCase { "AnswerNoFile", "0", 3, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "AnswerError", "错误 ", 3, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "AnswerEmpty", "", 3, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "AnswerSizeText", "1.2 MB", 3, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "AnswerWithBlank", "1 ", 3, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "NoLayer", "1", 0, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "LayerOutOfRange", "2", 4, { 8, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "PresetPastTheList", "1", 3, { 13, 2, 1, 1 }, Source, Target, {} },
        ArgumentsCase { "PresetNegative", "2", 3, { -1, 2, 1, 1 }, Source, Target, {} }),
    [](const testing::TestParamInfo<ArgumentsCase> &info) { return info.param.name; });

} // namespace
