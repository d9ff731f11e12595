#pragma once

struct FrameChain;

/// How far a result's duration may stray from its source's: a few frames of the encoder's delay
/// and padding, far less than what a cut result loses.
inline constexpr double DurationToleranceSeconds = 0.5;

/// Whether two durations agree within the tolerance.
bool DurationsMatch(double sourceSeconds, double resultSeconds);

/// The verdict on an encoder's result before it counts.
enum class ResultCheck {
    Matches, // a stream as long as the source's
    Unusable, // fewer than two frames: no stream at all
    Mismatch, // a stream of another length: cut short, or made of something else
};

/// Compares a result's frame chain with its source's (both as WalkFrameChain gives them).
ResultCheck CheckResult(const FrameChain &source, const FrameChain &result);
