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

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool EndsWith(const std::string &text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SpanBytes bytes(std::span<const std::uint8_t>(data, size));
    const SourceAnalysis analysis = AnalyseSource(bytes);
    const std::int64_t fileSize = static_cast<std::int64_t>(size);

    Check(analysis.outcome == SourceAnalysis::Outcome::NoSync
        || analysis.outcome == SourceAnalysis::Outcome::SyncFound);
    Check(analysis.fileSize == fileSize);
    Check(0 <= analysis.tags.leadingEnd && analysis.tags.leadingEnd <= analysis.tags.trailingStart
        && analysis.tags.trailingStart <= fileSize);
    Check(analysis.tags.encoderCopiedBytes <= analysis.tags.leadingEnd);
    if (analysis.outcome == SourceAnalysis::Outcome::SyncFound)
        Check(analysis.tags.leadingEnd <= analysis.syncOffset && analysis.syncOffset < fileSize);
    if (analysis.header) {
        Check(analysis.syncOffset <= analysis.firstFrameOffset && analysis.firstFrameOffset < fileSize);
        Check(std::isfinite(analysis.durationSeconds) && analysis.durationSeconds >= 0.0);
        Check(analysis.encoderSamples >= 0);
        Check(!analysis.vbrCountUsed || analysis.vbr.has_value());
        const EstimateBasis basis = analysis.basis();
        for (const BitratePreset &preset : BitratePresets) {
            const std::int64_t stream = LameStreamBytes(basis, preset.bitrate, false);
            Check(stream > 0);
            Check(EstimateResultBytes(basis, preset.bitrate, 1000) == stream + 1000);
            Check(ExpectedEncoderOutputBytes(basis, preset.bitrate) >= stream);
        }
    } else {
        Check(analysis.firstFrameOffset == -1 && !analysis.confirmed && !analysis.vbr
            && analysis.encoderSamples == 0);
    }

    // The list's texts: one of the described answers, whatever the bytes.
    EstimateTotals totals;
    EstimateContext context { totals, static_cast<std::int32_t>(size % 14) };
    const std::string estimate = AnalysisAnswer(analysis, 0, 1, context, [] { return std::int64_t { 512 }; });
    Check(estimate == AnalysisTexts::Error || EndsWith(estimate, AnalysisTexts::Bytes)
        || EndsWith(estimate, AnalysisTexts::KiloBytes) || EndsWith(estimate, AnalysisTexts::MegaBytes));
    Check(estimate == AnalysisTexts::Error || totals.Total == totals.LastEstimate);
    const std::string check = AnalysisAnswer(analysis, 192, 0, context);
    Check(check == AnalysisTexts::KeepRate || check == AnalysisTexts::Resample
        || check == AnalysisTexts::Error);
    // The resample check, as described, passes a reserved sample-rate index that no frame has.
    const bool reservedRate = (analysis.syncBytes[2] & 0x0C) == 0x0C;
    Check(check == AnalysisTexts::Error || analysis.header.has_value() || reservedRate);
    return 0;
}
