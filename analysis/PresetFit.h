#pragma once

#include "BitratePresets.h"
#include "LameOutput.h"

#include <array>
#include <cstdint>
#include <optional>

/// The estimate's error bound: a choice that must fit keeps this much room.
inline constexpr double EstimateMargin = 1.02;

/// The estimated total of some files' results at each preset, in bytes.
class PresetTotals
{
public:
    /// Adds one file's results at every preset: its stream at the preset's bitrate and the tags its
    /// result will carry.
    void add(const EstimateBasis &basis, std::int64_t resultTagBytes, bool monoOutput);

    std::int64_t at(std::size_t preset) const { return m_bytes[preset]; }

    /// The highest preset whose total, times the margin, fits in `bytes`; nothing when not even the
    /// lowest does.
    std::optional<std::size_t> highestFitting(std::int64_t bytes) const;

private:
    std::array<std::int64_t, BitratePresets.size()> m_bytes {};
};
