#include "MpegHeader.h"

#include <array>

namespace {

// Bitrates in kbit/s by bitrate index (header bits 12-15 of the second half-word) and table:
// MPEG 1 Layer I, II, III (ISO/IEC 11172-3), then MPEG 2 Layer I and MPEG 2 Layers II/III
// (ISO/IEC 13818-3). MPEG 2.5 uses the MPEG 2 tables. Index 0 is free format, 15 is invalid.
constexpr std::array<std::array<int, 15>, 5> Bitrates { {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
} };

// Sample rates in Hz by sample-rate index (bits 10-11) and version.
constexpr std::array<std::array<int, 3>, 3> SampleRates { {
    { 44100, 48000, 32000 }, // MPEG 1
    { 22050, 24000, 16000 }, // MPEG 2
    { 11025, 12000, 8000 }, // MPEG 2.5
} };

int BitrateTable(MpegVersion version, int layer)
{
    if (version == MpegVersion::Mpeg1)
        return layer - 1;
    return layer == 1 ? 3 : 4;
}

int FrameBytesAt(MpegVersion version, int layer, int bitrate, int sampleRate, bool padding)
{
    const int bitsPerSecond = bitrate * 1000;
    const int pad = padding ? 1 : 0;
    if (layer == 1) // 384 samples in slots of 4 bytes
        return (12 * bitsPerSecond / sampleRate + pad) * 4;
    if (layer == 3 && version != MpegVersion::Mpeg1) // 576 samples
        return 72 * bitsPerSecond / sampleRate + pad;
    return 144 * bitsPerSecond / sampleRate + pad; // 1152 samples
}

} // namespace

bool HasFrameSync(const std::uint8_t *bytes)
{
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

bool LooksLikeFrameHeader(const std::uint8_t *bytes)
{
    return HasFrameSync(bytes) && (bytes[1] & 0x18) != 0x08 // version 01 is reserved
        && (bytes[1] & 0x06) != 0 // layer 00 is reserved
        && (bytes[2] & 0xF0) != 0xF0 && (bytes[2] & 0x0C) != 0x0C;
}

std::optional<MpegHeader> MpegHeader::decode(std::uint32_t bits)
{
    // AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM: sync, version, layer, no-CRC bit; bitrate index,
    // sample-rate index, padding, private; channel mode, mode extension, copyright, original,
    // emphasis.
    if ((bits & 0xFFE00000u) != 0xFFE00000u)
        return std::nullopt;
    MpegHeader header;
    switch ((bits >> 19) & 3) {
    case 0:
        header.version = MpegVersion::Mpeg25;
        break;
    case 2:
        header.version = MpegVersion::Mpeg2;
        break;
    case 3:
        header.version = MpegVersion::Mpeg1;
        break;
    default:
        return std::nullopt;
    }
    const int layerBits = static_cast<int>((bits >> 17) & 3);
    if (layerBits == 0)
        return std::nullopt;
    header.layer = 4 - layerBits;
    header.crcProtected = ((bits >> 16) & 1) == 0;
    header.bitrateIndex = static_cast<int>((bits >> 12) & 15);
    if (header.bitrateIndex == 0 || header.bitrateIndex == 15)
        return std::nullopt;
    header.sampleRateIndex = static_cast<int>((bits >> 10) & 3);
    if (header.sampleRateIndex == 3)
        return std::nullopt;
    header.bitrate = Bitrates[static_cast<std::size_t>(BitrateTable(header.version, header.layer))]
                             [static_cast<std::size_t>(header.bitrateIndex)];
    header.sampleRate = SampleRates[static_cast<std::size_t>(header.version)]
                                   [static_cast<std::size_t>(header.sampleRateIndex)];
    header.padding = ((bits >> 9) & 1) != 0;
    header.privateBit = ((bits >> 8) & 1) != 0;
    header.channelMode = static_cast<FrameChannels>((bits >> 6) & 3);
    header.modeExtension = static_cast<int>((bits >> 4) & 3);
    header.copyright = ((bits >> 3) & 1) != 0;
    header.original = ((bits >> 2) & 1) != 0;
    header.emphasis = static_cast<int>(bits & 3);
    return header;
}

std::optional<MpegHeader> MpegHeader::decode(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    return decode((std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16)
        | (std::uint32_t { bytes[2] } << 8) | std::uint32_t { bytes[3] });
}

int MpegHeader::frameBytes() const
{
    return FrameBytesAt(version, layer, bitrate, sampleRate, padding);
}

int MpegHeader::largestFrameBytes() const
{
    const int top = Bitrates[static_cast<std::size_t>(BitrateTable(version, layer))][14];
    return FrameBytesAt(version, layer, top, sampleRate, true);
}

int MpegHeader::samplesPerFrame() const
{
    if (layer == 1)
        return 384;
    if (layer == 3 && version != MpegVersion::Mpeg1)
        return 576;
    return 1152;
}

int MpegHeader::sideInfoBytes() const
{
    if (layer != 3)
        return 0;
    if (version == MpegVersion::Mpeg1)
        return mono() ? 17 : 32;
    return mono() ? 9 : 17;
}
