#pragma once

#include "EstimateContext.h"

#include <cstdint>
#include <string>

/// One file's estimate, in bytes.
struct SizeEstimate
{
    std::int64_t sourceBytes = 0; // the source file
    std::int64_t resultBytes = 0; // the result file, tags included
    std::int64_t encoderOutputBytes = 0; // what the encoder's own output grows to while it runs
};

/// Records an estimate in the context's totals and returns the result's size text.
///
/// Ratio becomes encoderOutputBytes / sourceBytes (0 for an empty source) and LastEstimate the
/// result's bytes, each rounded once to single precision; LastEstimate is added to Total, and the
/// encoder's output to OutputTotal, only while no run is active and when `accumulate` is exactly 1.
std::string EstimateSize(const SizeEstimate &estimate, std::uint8_t accumulate, EstimateContext &context);
