#include "RunData.h"

#include <cmath>

int SavingPercent(std::int64_t source, std::int64_t result)
{
    if (source <= 0)
        return 0;
    const double saving = (1.0 - static_cast<double>(result) / static_cast<double>(source)) * 100.0;
    return static_cast<int>(std::floor(saving + 0.5));
}

bool SavesEnough(std::int64_t source, std::int64_t result, int minSaving)
{
    // In whole bytes, so that a saving of exactly the limit passes: result <= source * (100 - min) / 100.
    return static_cast<long double>(result) * 100.0L <= static_cast<long double>(source) * (100 - minSaving);
}
