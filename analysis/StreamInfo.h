#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// What the analysis decodes from a file's first frame header. The header is handled as a
/// text of 32 characters '0'/'1'; character 1 is the top bit of the first byte.
struct StreamInfo
{
    std::int64_t FileSize = 0;
    std::string HeaderBits;
    int VersionCode = 0; // 10 MPEG 1, 20 MPEG 2, 30 MPEG 2.5
    int LayerCode = 0; // 1, 2 or 3
    int Kind = 0; // VersionCode + LayerCode
    int Bitrate = 0; // kbit/s, 0 until decoded
    std::string SampleRateBits;
};

/// The 32 bits of `value`, most significant first, as '0' and '1' characters.
std::string IntToBits(std::int32_t value);

/// The header text of four header bytes, read as one big-endian 32-bit value.
std::string HeaderBitsOf(const std::array<std::uint8_t, 4> &bytes);

/// Decodes version, layer, bitrate and sampling-frequency index from `info.HeaderBits`.
/// False for a reserved version or layer, a free-format or bad bitrate index, or a text
/// that is not 32 bits.
bool DecodeFields(StreamInfo &info);

/// The resample answer for a decoded header: "2" when an MPEG 2 or 2.5 source must be resampled
/// for `targetBitrate` (above 160 kbit/s), else "1". The sampling-frequency index plays no part.
std::string_view ResampleAnswer(const StreamInfo &info, std::int32_t targetBitrate);
