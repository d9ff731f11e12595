#include "RunProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Computed in floating point, so a result of more than about 21 MB (whose size times 100 no longer
// fits 32 bits) still gives its true percentage.
int Percent(double done, double whole)
{
    if (!(whole > 0.0))
        return 100;
    return static_cast<int>(std::min(100.0, std::trunc(done * 100.0 / whole)));
}

} // namespace

RunProgress ComputeProgress(
    std::int64_t currentSize, float expectedSize, float bytesWritten, float total, int elapsedSeconds)
{
    RunProgress progress;
    progress.TotalPercent = Percent(bytesWritten, total);
    progress.FilePercent = Percent(static_cast<double>(currentSize), expectedSize);
    const std::int64_t seconds = std::int64_t { elapsedSeconds } * 100 / std::max(progress.TotalPercent, 1);
    progress.EstimatedSeconds = static_cast<int>(std::min<std::int64_t>(seconds, INT_MAX));
    return progress;
}
