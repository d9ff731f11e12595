/*
 * Judges an encoder's result against its source. A chain that is not usable fails at once; any
 * other result must last as long as the source, within half a second.
 */
#include "ResultCheck.h"

#include "FrameChain.h"

#include <cmath>

bool DurationsMatch(double sourceSeconds, double resultSeconds)
{
    // The bound is inclusive: a difference of exactly 0.5 s still matches.
    return std::fabs(sourceSeconds - resultSeconds) <= DurationToleranceSeconds;
}

ResultCheck CheckResult(const FrameChain &source, const FrameChain &result)
{
    if (!result.usable())
        return ResultCheck::Unusable;
    return DurationsMatch(source.durationSeconds, result.durationSeconds) ? ResultCheck::Matches
                                                                          : ResultCheck::Mismatch;
}
