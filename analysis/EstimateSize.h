#pragma once

#include "EstimateContext.h"

#include <cstdint>
#include <string>

/// Estimates the size of `fileSize` bytes re-encoded from `sourceBitrate` to `targetBitrate`
/// (both kbit/s), updates the context's totals and returns the estimate as a size text.
/// The estimate is added to Total only while no run is active and when `accumulate` is exactly 1.
std::string EstimateSize(std::int64_t fileSize, std::int32_t sourceBitrate, std::int32_t targetBitrate,
                         std::uint8_t accumulate, EstimateContext &context);
