#pragma once

#include "EstimateContext.h"
#include "EstimateSize.h"
#include "StreamInfo.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct SourceAnalysis;

/// Analyses the first MPEG audio frame header of a file.
///
/// `targetBitrate` 0 is the estimate mode: the result is the size text of the file the preset
/// selected in the context will produce, tags included (`accumulate` 1 adds it to the totals while
/// no run is active). Any other `targetBitrate` asks whether the encoder must resample: "2" or "1".
/// A missing file gives "0"; a file without a usable header, or one that cannot be read, "错误 ".
/// Leading ID3v2 tags are skipped, so a tag holding a picture does not hide the audio.
std::string AnalyseFile(const std::filesystem::path &path, std::int32_t targetBitrate,
    std::uint8_t accumulate, EstimateContext &context);

/// AnalyseFile's answer for an analysis already made; `resultTagBytes` is asked only for an
/// estimate (unset: no tag).
std::string AnalysisAnswer(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    std::uint8_t accumulate, EstimateContext &context,
    const std::function<std::int64_t()> &resultTagBytes = {});

/// The estimate of a source at `targetBitrate` with a result tag of `resultTagBytes`: nothing but
/// the source's size when it has no usable first frame or the bitrate is not positive.
SizeEstimate EstimateOf(const SourceAnalysis &analysis, std::int32_t targetBitrate,
    std::int64_t resultTagBytes, bool monoOutput = false);

/// What the first frame header of a file decodes to, or nothing when the file has no header that
/// decodes (the same header AnalyseFile judges).
std::optional<StreamInfo> FirstFrameInfo(const std::filesystem::path &path);
