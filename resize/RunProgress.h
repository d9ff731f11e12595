#pragma once

#include <cstdint>

/// What one poll of a run shows.
struct RunProgress
{
    int FilePercent = 0; // the current result's size against its expected size, 0 to 100
    int TotalPercent = 0; // bytes written in this run against the estimated total, 0 to 100
    int EstimatedSeconds = 0; // projected length of the whole run
};

/// The figures of a poll. `currentSize` is the result's size (at least 1), `expectedSize` what it
/// should reach, `bytesWritten` the growth of all results so far and `total` the estimated size of
/// all results (not 0). Percentages are cut toward zero and capped at 100; the projection counts a
/// total percentage of 0 as 1.
RunProgress ComputeProgress(
    std::int64_t currentSize, float expectedSize, float bytesWritten, float total, int elapsedSeconds);
