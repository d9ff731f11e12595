#pragma once

/// The running values left by the size estimate; single precision on purpose, the run's
/// percentages are computed from exactly these values.
struct EstimateTotals
{
    float Ratio = 0.0f;        // target bitrate / source bitrate of the latest estimate
    float LastEstimate = 0.0f; // latest estimated result size in bytes
    float Total = 0.0f;        // sum of the estimates made with Accumulate = 1 while no run is active
};
