// Feeds arbitrary bytes to the cheap analysis of a file and to the list's answers made from it,
// and checks what every answer must hold.
#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "BitratePresets.h"
#include "SourceAnalysis.h"
#include "SpanBytes.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Aborting on a false condition makes the fuzzer report the input as a crash and keep it.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The size test comes first so that text.size() - end.size() cannot wrap; a 3-byte text against a
// 5-byte end is false without comparing.
bool EndsWith(const std::string &text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SpanBytes bytes(std::span<const std::uint8_t>(data, size));
    const SourceAnalysis analysis = AnalyseSource(bytes);
    // Signed, so that it compares directly with the analysis's 64-bit offsets.
    const std::int64_t fileSize = static_cast<std::int64_t>(size);

    Check(analysis.outcome == SourceAnalysis::Outcome::NoSync
        || analysis.outcome == SourceAnalysis::Outcome::SyncFound);
    Check(analysis.fileSize == fileSize);
    // The tag bounds nest inside the file; for empty input all three must be zero.
    Check(0 <= analysis.tags.leadingEnd && analysis.tags.leadingEnd <= analysis.tags.trailingStart
        && analysis.tags.trailingStart <= fileSize);
    Check(analysis.tags.encoderCopiedBytes <= analysis.tags.leadingEnd);
    // A found sync lies at or after the leading tag's end and strictly before the file's end.
    if (analysis.outcome == SourceAnalysis::Outcome::SyncFound)
        Check(analysis.tags.leadingEnd <= analysis.syncOffset && analysis.syncOffset < fileSize);
    // A header brings a first frame at or after the sync and a finite, non-negative duration;
    // without one, every frame field must keep its empty value.
    if (analysis.header) {
        Check(analysis.syncOffset <= analysis.firstFrameOffset && analysis.firstFrameOffset < fileSize);
        Check(std::isfinite(analysis.durationSeconds) && analysis.durationSeconds >= 0.0);
        Check(analysis.encoderSamples >= 0);
        Check(!analysis.vbrCountUsed || analysis.vbr.has_value());
        const EstimateBasis basis = analysis.basis();
        for (const BitratePreset &preset : BitratePresets) {
            const std::int64_t stream = LameStreamBytes(basis, preset.bitrate, false);
            Check(stream > 0);
            // The result estimate is exactly the stream plus the extra bytes passed, 1000 here.
            Check(EstimateResultBytes(basis, preset.bitrate, 1000) == stream + 1000);
            Check(ExpectedEncoderOutputBytes(basis, preset.bitrate) >= stream);
        }
    } else {
        Check(analysis.firstFrameOffset == -1 && !analysis.confirmed && !analysis.vbr
            && analysis.encoderSamples == 0);
    }

    // The list's answer and its text: one of the described answers, whatever the bytes.
    const int bitrate = PresetBitrate(static_cast<std::int32_t>(size % 14));
    // The 512 returned here is the extra-byte count the result estimate is compared against below.
    const FileEstimate estimate = EstimateFile(analysis, bitrate, [] { return std::int64_t { 512 }; });
    Check(estimate.outcome != EstimateOutcome::Missing);
    // Only an Estimated answer carries a basis.
    Check((estimate.outcome == EstimateOutcome::Estimated) == estimate.basis.has_value());
    Check(estimate.size.sourceBytes == fileSize);
    // The result size is compared only for a positive bitrate.
    if (estimate.outcome == EstimateOutcome::Estimated && bitrate > 0)
        Check(estimate.size.resultBytes == EstimateResultBytes(*estimate.basis, bitrate, 512));
    const std::string text = EstimateText(estimate.outcome, estimate.size, ".");
    Check(text == AnalysisTexts::Error || EndsWith(text, AnalysisTexts::Bytes)
        || EndsWith(text, AnalysisTexts::KiloBytes) || EndsWith(text, AnalysisTexts::MegaBytes));
    // The error text appears exactly when the outcome is not Estimated.
    Check((text == AnalysisTexts::Error) == (estimate.outcome != EstimateOutcome::Estimated));
    // A file without a usable first frame is never resampled: it is not encoded at all.
    Check(!analysis.needsResample(192) || analysis.header.has_value());
    return 0;
}
