/*
 * Turns an analysed source into one file's size estimate. AnalyseFile runs AnalyseSource on the
 * path and passes the result to EstimateFile. EstimateFile first classifies the outcome with
 * EstimateOutcomeOf. Only when the outcome is Estimated does it ask for the result's tag bytes and
 * compute the figures through EstimateOf from the analysis's basis. FirstFrameHeader runs its own
 * header search on the path and decodes the four bytes found at the first sync.
 */
#include "AnalyseFile.h"

#include "HeaderSearch.h"
#include "SourceAnalysis.h"

#include <span>

SizeEstimate EstimateOf(
    const SourceAnalysis &analysis, std::int32_t targetBitrate, std::int64_t resultTagBytes, bool monoOutput)
{
    SizeEstimate estimate;
    estimate.sourceBytes = analysis.fileSize;
    // Without a header or with a bitrate of 0 or less, only sourceBytes is set, and the result and
    // encoder figures stay 0.
    if (!analysis.header || targetBitrate <= 0)
        return estimate;
    // The basis is computed once and feeds both the result figure and the encoder-output figure.
    const EstimateBasis basis = analysis.basis();
    estimate.resultBytes = EstimateResultBytes(basis, targetBitrate, resultTagBytes, monoOutput);
    estimate.encoderOutputBytes = ExpectedEncoderOutputBytes(basis, targetBitrate, monoOutput);
    return estimate;
}

EstimateOutcome EstimateOutcomeOf(const SourceAnalysis &analysis)
{
    // An unreadable file and one without any sync both read as NoHeader; only SyncFound goes on to
    // judge the header.
    switch (analysis.outcome) {
    case SourceAnalysis::Outcome::Missing:
        return EstimateOutcome::Missing;
    case SourceAnalysis::Outcome::Unreadable:
    case SourceAnalysis::Outcome::NoSync:
        return EstimateOutcome::NoHeader;
    case SourceAnalysis::Outcome::SyncFound:
        break;
    }
    // The list judges the header at the first sync; the estimate's figure comes from the first
    // frame the analysis trusts, which a decodable sync header always provides.
    const bool usable = MpegHeader::decode(std::span<const std::uint8_t>(analysis.syncBytes)).has_value();
    // The sync header must decode and the analysis must also hold a header; if either fails, the
    // outcome is NoHeader.
    return usable && analysis.header ? EstimateOutcome::Estimated : EstimateOutcome::NoHeader;
}

FileEstimate AnalyseFile(const std::filesystem::path &path, std::int32_t targetBitrate,
    const ResultTagBytesOf &resultTagBytes, bool monoOutput)
{
    const SourceAnalysis analysis = AnalyseSource(path);
    // The query is wrapped so that it runs only for a file that gets an estimate; an unset
    // callback counts 0 tag bytes.
    const auto tagBytes = [&] { return resultTagBytes ? resultTagBytes(path) : std::int64_t { 0 }; };
    return EstimateFile(analysis, targetBitrate, tagBytes, monoOutput);
}

FileEstimate EstimateFile(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    const std::function<std::int64_t()> &resultTagBytes, bool monoOutput)
{
    FileEstimate estimate;
    estimate.outcome = EstimateOutcomeOf(analysis);
    // The source's size is set before the early return, so Missing and NoHeader results still
    // carry it.
    estimate.size.sourceBytes = analysis.fileSize;
    if (estimate.outcome != EstimateOutcome::Estimated)
        return estimate;
    estimate.resultTagBytes = resultTagBytes ? resultTagBytes() : 0;
    // EstimateOf replaces the whole SizeEstimate; it sets sourceBytes to the same fileSize again.
    estimate.size = EstimateOf(analysis, targetBitrate, estimate.resultTagBytes, monoOutput);
    // Keeping the basis lets the figure for another bitrate be computed without reading the file
    // again.
    estimate.basis = analysis.basis();
    return estimate;
}

std::optional<MpegHeader> FirstFrameHeader(const std::filesystem::path &path)
{
    const HeaderSearch search = FindFrameHeader(path);
    // Missing, Unreadable and NoHeader searches all give nothing.
    if (search.outcome != HeaderSearch::Outcome::Found)
        return std::nullopt;
    return MpegHeader::decode(std::span<const std::uint8_t>(search.headerBytes));
}
