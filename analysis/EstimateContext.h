#pragma once

#include "EstimateTotals.h"

#include <cstdint>
#include <string>

/// What the estimate needs from its surroundings: the window owns the preset selection and
/// the run's running flag; the totals live as long as the program.
struct EstimateContext
{
    EstimateTotals &totals;
    std::int32_t presetIndex = -1;    // item index selected in ComboBox1 at this moment
    bool running = false;             // RunState.Running
    std::string decimalSeparator = "."; // the user's locale
};
