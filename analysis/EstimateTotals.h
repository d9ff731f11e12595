#pragma once

/// The running values left by the size estimate; single precision on purpose, the run's
/// percentages are computed from exactly these values.
struct EstimateTotals
{
    /// The encoder's expected output / the source's size, of the latest estimate: the source's
    /// size times this is what the encoder's output grows to while it runs (its stream, and the
    /// copy of the source's leading tag it writes in front unless it is fed the audio only).
    float Ratio = 0.0f;
    float LastEstimate = 0.0f; // latest estimated result size in bytes, tags included
    float Total = 0.0f; // sum of the estimates made with Accumulate = 1 while no run is active
    /// What the encoders' outputs of those same estimates grow to: the run's total bar compares the
    /// growth of its temporaries with this, like with like.
    float OutputTotal = 0.0f;
};
