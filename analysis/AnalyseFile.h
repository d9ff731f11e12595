#pragma once

#include "EstimateSize.h"
#include "LameOutput.h"
#include "MpegHeader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

struct SourceAnalysis;

/// What the estimate of one file gives: how it came out, the figures at the bitrate asked for, and
/// what the estimate at any other bitrate needs without reading the file again.
struct FileEstimate
{
    EstimateOutcome outcome = EstimateOutcome::Missing;
    SizeEstimate size; // the source's size whenever it was read; the rest only when Estimated
    std::optional<EstimateBasis> basis; // set exactly when Estimated
    std::int64_t resultTagBytes = 0; // the tags the result will carry; asked for only when Estimated
};

/// The bytes a source's result will take for its tags; unset counts none.
using ResultTagBytesOf = std::function<std::int64_t(const std::filesystem::path &source)>;

/// How the estimate of an analysed file comes out. The header at the first sync after the leading
/// tags decides, and a rejected header does not resume the search: a reserved version, layer or
/// sample-rate index, or a free-format or bad bitrate index there gives NoHeader, as do a file
/// that cannot be read and one without any sync.
EstimateOutcome EstimateOutcomeOf(const SourceAnalysis &analysis);

/// Analyses a file and estimates its result at `targetBitrate` kbit/s, tags included; a bitrate
/// that is not positive estimates a result of no bytes. Leading ID3v2 tags are skipped, so a tag
/// holding a picture does not hide the audio.
FileEstimate AnalyseFile(const std::filesystem::path &path, std::int32_t targetBitrate,
    const ResultTagBytesOf &resultTagBytes = {}, bool monoOutput = false);

/// AnalyseFile for an analysis already made; `resultTagBytes` is asked only for a file that gets an
/// estimate.
FileEstimate EstimateFile(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    const std::function<std::int64_t()> &resultTagBytes = {}, bool monoOutput = false);

/// The estimate of a source at `targetBitrate` with a result tag of `resultTagBytes`: nothing but
/// the source's size when it has no usable first frame or the bitrate is not positive.
SizeEstimate EstimateOf(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    std::int64_t resultTagBytes, bool monoOutput = false);

/// The header at the first sync of a file, the one EstimateOutcomeOf judges; nothing when the file
/// has no sync or the header there does not decode.
std::optional<MpegHeader> FirstFrameHeader(const std::filesystem::path &path);
