#include "AnalyseFile.h"

#include "AnalysisTexts.h"
#include "BitratePresets.h"
#include "EstimateSize.h"
#include "HeaderSearch.h"
#include "SourceAnalysis.h"

SizeEstimate EstimateOf(
    const SourceAnalysis &analysis, std::int32_t targetBitrate, std::int64_t resultTagBytes, bool monoOutput)
{
    SizeEstimate estimate;
    estimate.sourceBytes = analysis.fileSize;
    if (!analysis.header || targetBitrate <= 0)
        return estimate;
    const EstimateBasis basis = analysis.basis();
    estimate.resultBytes = EstimateResultBytes(basis, targetBitrate, resultTagBytes, monoOutput);
    estimate.encoderOutputBytes = ExpectedEncoderOutputBytes(basis, targetBitrate, monoOutput);
    return estimate;
}

std::string AnalyseFile(const std::filesystem::path &path, std::int32_t targetBitrate,
    std::uint8_t accumulate, EstimateContext &context)
{
    const SourceAnalysis analysis = AnalyseSource(path);
    // The tag's size is asked for only where an estimate is made.
    const auto tagBytes
        = [&] { return context.resultTagBytes ? context.resultTagBytes(path) : std::int64_t { 0 }; };
    return AnalysisAnswer(analysis, targetBitrate, accumulate, context, tagBytes);
}

std::string AnalysisAnswer(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    std::uint8_t accumulate, EstimateContext &context, const std::function<std::int64_t()> &resultTagBytes)
{
    switch (analysis.outcome) {
    case SourceAnalysis::Outcome::Missing:
        return std::string(AnalysisTexts::NoFile);
    case SourceAnalysis::Outcome::Unreadable:
    case SourceAnalysis::Outcome::NoSync:
        return std::string(AnalysisTexts::Error);
    case SourceAnalysis::Outcome::SyncFound:
        break;
    }
    // The texts follow the header at the first sync, as the list has always judged it; the
    // estimate's figure comes from the first frame the analysis trusts.
    StreamInfo info;
    info.FileSize = analysis.fileSize;
    info.HeaderBits = HeaderBitsOf(analysis.syncBytes);
    if (!DecodeFields(info))
        return std::string(AnalysisTexts::Error);
    if (targetBitrate != 0)
        return std::string(ResampleAnswer(info, targetBitrate));
    if (info.SampleRateBits == "11")
        return std::string(AnalysisTexts::Error);

    const std::int64_t tagBytes = resultTagBytes ? resultTagBytes() : 0;
    return EstimateSize(
        EstimateOf(analysis, PresetBitrate(context.presetIndex), tagBytes, context.monoOutput), accumulate,
        context);
}

std::optional<StreamInfo> FirstFrameInfo(const std::filesystem::path &path)
{
    const HeaderSearch search = FindFrameHeader(path);
    if (search.outcome != HeaderSearch::Outcome::Found)
        return std::nullopt;
    StreamInfo info;
    info.FileSize = search.fileSize;
    info.HeaderBits = HeaderBitsOf(search.headerBytes);
    if (!DecodeFields(info))
        return std::nullopt;
    return info;
}
