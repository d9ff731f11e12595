// Prints, for each file named on the command line, one JSON object per line: what the frame chain
// and the cheap analysis find in it, and what the encoder's output is expected to grow to at each
// preset. The corpus checks compare this with independent tools and with the real encoder.
//   chain_probe FILE...
//   chain_probe --check SOURCE RESULT     prints the verdict on a result: matches, unusable, mismatch
#include "BitratePresets.h"
#include "FrameChain.h"
#include "ResultCheck.h"
#include "SourceAnalysis.h"

#include <cstdio>
#include <string>

namespace {

const char *ChainOutcome(FrameChain::Outcome outcome)
{
    switch (outcome) {
    case FrameChain::Outcome::Missing:
        return "missing";
    case FrameChain::Outcome::Unreadable:
        return "unreadable";
    case FrameChain::Outcome::Walked:
        break;
    }
    return "walked";
}

std::string Escaped(const char *text)
{
    std::string escaped;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\')
            escaped += '\\';
        escaped += *p;
    }
    return escaped;
}

std::string ExpectedOutputs(const SourceAnalysis &source)
{
    std::string list = "[";
    for (const BitratePreset &preset : BitratePresets) {
        if (list.size() > 1)
            list += ", ";
        list
            += std::to_string(source.header ? ExpectedEncoderOutputBytes(source.basis(), preset.bitrate) : 0);
    }
    return list + "]";
}

const char *Verdict(ResultCheck check)
{
    switch (check) {
    case ResultCheck::Matches:
        return "matches";
    case ResultCheck::Unusable:
        return "unusable";
    case ResultCheck::Mismatch:
        break;
    }
    return "mismatch";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--check") {
        std::printf("%s\n", Verdict(CheckResult(WalkFrameChain(argv[2]), WalkFrameChain(argv[3]))));
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const FrameChain chain = WalkFrameChain(argv[i]);
        const SourceAnalysis source = AnalyseSource(argv[i]);
        std::printf(
            "{\"path\": \"%s\", \"outcome\": \"%s\", \"first\": %lld, \"layer\": %d, \"frames\": %lld, "
            "\"audio_frames\": %lld, \"skipped\": %lld, \"vbr\": %s, \"vbr_count_used\": %s, "
            "\"duration\": %.6f, \"walked\": %.6f, \"sample_rate\": %d, \"syncs_early\": %s, "
            "\"leading_end\": %lld, \"trailing_start\": %lld, \"usable\": %s, "
            "\"cheap_first\": %lld, \"cheap_confirmed\": %s, \"cheap_duration\": %.6f, "
            "\"cheap_vbr_count_used\": %s, \"cheap_syncs_early\": %s, \"copied_tag\": %lld, "
            "\"expected_output\": %s}\n",
            Escaped(argv[i]).c_str(), ChainOutcome(chain.outcome),
            static_cast<long long>(chain.firstFrameOffset), chain.layer(),
            static_cast<long long>(chain.frames), static_cast<long long>(chain.audioFrames),
            static_cast<long long>(chain.skippedBytes), chain.vbr ? "true" : "false",
            chain.vbrCountUsed ? "true" : "false", chain.durationSeconds, chain.walkedSeconds,
            chain.firstHeader ? chain.firstHeader->sampleRate : 0, chain.encoderSyncsEarly ? "true" : "false",
            static_cast<long long>(chain.tags.leadingEnd), static_cast<long long>(chain.tags.trailingStart),
            chain.usable() ? "true" : "false", static_cast<long long>(source.firstFrameOffset),
            source.confirmed ? "true" : "false", source.durationSeconds,
            source.vbrCountUsed ? "true" : "false", source.encoderSyncsEarly ? "true" : "false",
            static_cast<long long>(source.tags.encoderCopiedBytes), ExpectedOutputs(source).c_str());
    }
    return 0;
}
