#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// One file's estimate, in bytes.
struct SizeEstimate
{
    std::int64_t sourceBytes = 0; // the source file
    std::int64_t resultBytes = 0; // the result file, tags included
    std::int64_t encoderOutputBytes = 0; // what the encoder's own output grows to while it runs
};

/// How the estimate of a file came out.
enum class EstimateOutcome {
    Missing, // no such file
    NoHeader, // no usable first frame header, or the file cannot be read
    Estimated, // the figures of the SizeEstimate hold
};

/// The estimate as the list shows it: "0" for a missing file, "错误 " without a usable header,
/// else the size text of the result's bytes, rounded once to single precision.
std::string EstimateText(
    EstimateOutcome outcome, const SizeEstimate &estimate, std::string_view decimalSeparator);
