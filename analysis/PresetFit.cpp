/*
 * Adds up, for each preset, the estimated result bytes of every file. It then picks the
 * highest-index preset whose total, with the margin added, fits a byte budget.
 */
#include "PresetFit.h"

void PresetTotals::add(const EstimateBasis &basis, std::int64_t resultTagBytes, bool monoOutput)
{
    for (std::size_t preset = 0; preset < BitratePresets.size(); ++preset)
        m_bytes[preset]
            += EstimateResultBytes(basis, BitratePresets[preset].bitrate, resultTagBytes, monoOutput);
}

std::optional<std::size_t> PresetTotals::highestFitting(std::int64_t bytes) const
{
    // `preset-- > 0` tests before it decrements, so the body sees size-1 down to 0 and never uses
    // a wrapped unsigned index.
    for (std::size_t preset = BitratePresets.size(); preset-- > 0;) {
        // Example: a total of 1000 bytes needs a budget of at least 1020.
        if (static_cast<double>(m_bytes[preset]) * EstimateMargin <= static_cast<double>(bytes))
            return preset;
    }
    return std::nullopt;
}
