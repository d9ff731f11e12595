/*
 * Converts between the integer encodings of ID3v2 and their bytes, and strips the bytes
 * unsynchronisation inserted; each function stands alone.
 */
#include "SynchData.h"

#include <algorithm>

std::uint32_t DecodeSynchsafe(std::span<const std::uint8_t> bytes)
{
    std::uint32_t value = 0;
    // Bytes are added, not masked to 7 bits: 0x01 0x7F gives 255, and 0x01 0x80 gives 256.
    for (const std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 5)))
        value = (value << 7) + b;
    return value;
}

std::array<std::uint8_t, 4> EncodeSynchsafe(std::uint32_t value)
{
    // Bits above 27 are dropped: 2^28 encodes as four zero bytes.
    return { static_cast<std::uint8_t>((value >> 21) & 0x7F), static_cast<std::uint8_t>((value >> 14) & 0x7F),
        static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F) };
}

std::uint32_t DecodeBigEndian(std::span<const std::uint8_t> bytes)
{
    std::uint32_t value = 0;
    for (const std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 4)))
        value = (value << 8) | b;
    return value;
}

std::array<std::uint8_t, 4> EncodeBigEndian(std::uint32_t value)
{
    return { static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value) };
}

std::vector<std::uint8_t> RemoveUnsynchronisation(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        // Only the zero right after an 0xFF is skipped: FF 00 00 becomes FF 00, because the loop
        // keeps the byte after the skipped one.
        if (bytes[i] == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == 0x00)
            ++i;
    }
    return out;
}
