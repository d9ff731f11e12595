/*
 * Looks up a preset's bitrate by its index.
 */
#include "BitratePresets.h"

std::int32_t PresetBitrate(std::int32_t index)
{
    // An index of -1 or 13 gives 0.
    if (index < 0 || index >= static_cast<std::int32_t>(BitratePresets.size()))
        return 0;
    return BitratePresets[static_cast<std::size_t>(index)].bitrate;
}
