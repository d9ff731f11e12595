#pragma once

#include "EstimateTotals.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

/// What the estimate needs from its surroundings: the window owns the preset selection and
/// the run's running flag; the totals live as long as the program.
struct EstimateContext
{
    EstimateTotals &totals;
    std::int32_t presetIndex = -1; // item index selected in ComboBox1 at this moment
    bool running = false; // RunState.Running
    std::string decimalSeparator = "."; // the user's locale
    /// The bytes the result's tags will take once the transfer has written them (the seven texts,
    /// or the whole tag where it is kept), for a source; unset counts no tag. The tag library
    /// answers this; the analysis does not link it.
    std::function<std::int64_t(const std::filesystem::path &)> resultTagBytes {};
    bool monoOutput = false; // the encoder mixes down to mono ("-m m")
};
