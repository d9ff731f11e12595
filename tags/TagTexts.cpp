#include "TagTexts.h"

std::string TrackText(std::uint8_t track)
{
    return std::to_string(track);
}

TrackNumber ReadTrackNumber(std::string_view text)
{
    TrackNumber number;
    unsigned value = 0;
    for (const char c : text) {
        value = value * 10 + (c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0);
        // Only the low 8 bits are kept, so the value stays small whatever the length.
        number.fits = number.fits && value <= 0xFF;
        value &= 0xFF;
    }
    number.lowBits = static_cast<std::uint8_t>(value);
    return number;
}
