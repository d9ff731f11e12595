#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct BitratePreset
{
    std::string_view text; // the name the user picks it by; the sample rate in it is for display only
    std::int32_t bitrate; // kbit/s handed to the encoder
};

// The 13 target presets, in the order they are offered.
inline constexpr std::array<BitratePreset, 13> BitratePresets { {
    { "32kbit 11025Hz", 32 },
    { "40kbit 16000Hz", 40 },
    { "48kbit 16000Hz", 48 },
    { "56kbit 22050Hz", 56 },
    { "64kbit 22050Hz", 64 },
    { "80kbit 32000Hz", 80 },
    { "96kbit 32000Hz", 96 },
    { "112kbit 44100Hz", 112 },
    { "128kbit 44100Hz", 128 },
    { "160kbit 44100Hz", 160 },
    { "192kbit 44100Hz", 192 },
    { "224kbit 44100Hz", 224 },
    { "256kbit 44100Hz", 256 },
} };

inline constexpr int DefaultPresetIndex = 5;

/// Bitrate in kbit/s of the preset at `index` in the table, or 0 for an index outside it.
std::int32_t PresetBitrate(std::int32_t index);
