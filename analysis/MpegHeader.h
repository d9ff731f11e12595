#pragma once

#include <cstdint>
#include <optional>
#include <span>

enum class MpegVersion : std::uint8_t { Mpeg1, Mpeg2, Mpeg25 };
enum class FrameChannels : std::uint8_t { Stereo, JointStereo, DualChannel, Mono };

/// One MPEG audio frame header, decoded from its four bytes.
///
/// Only headers whose frame length can be computed decode: the sync, a version and a layer that
/// are not reserved, a bitrate index from 1 to 14 (free format has no length in its header) and a
/// sample-rate index that is not reserved.
struct MpegHeader
{
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 0; // 1, 2 or 3
    bool crcProtected = false;
    int bitrateIndex = 0;
    int bitrate = 0; // kbit/s
    int sampleRateIndex = 0;
    int sampleRate = 0; // Hz
    bool padding = false;
    bool privateBit = false;
    FrameChannels channelMode = FrameChannels::Stereo;
    int modeExtension = 0;
    bool copyright = false;
    bool original = false;
    int emphasis = 0;

    /// The header of a big-endian 32-bit value, or nothing when it is no usable header.
    static std::optional<MpegHeader> decode(std::uint32_t bits);
    /// The header in the first four bytes, or nothing (also for fewer than four bytes).
    static std::optional<MpegHeader> decode(std::span<const std::uint8_t> bytes);

    /// The bytes of the whole frame this header starts, header included.
    int frameBytes() const;
    /// The longest frame a stream of this version, layer and sample rate can have.
    int largestFrameBytes() const;
    int samplesPerFrame() const;
    /// Bytes of Layer III side information after the header (and its CRC); 0 for Layers I and II.
    int sideInfoBytes() const;
    bool mono() const { return channelMode == FrameChannels::Mono; }
    /// MPEG 2 and 2.5 halve the sample rates of MPEG 1.
    bool lowSampleRate() const { return version != MpegVersion::Mpeg1; }
    double frameSeconds() const { return static_cast<double>(samplesPerFrame()) / sampleRate; }

    /// Frames of one stream share version, layer and sample rate; bitrate, padding and the
    /// channel fields may change from frame to frame.
    bool sameStream(const MpegHeader &other) const
    {
        return version == other.version && layer == other.layer && sampleRateIndex == other.sampleRateIndex;
    }
};

/// The first 11 bits of the big-endian value at `bytes` are all set (needs two bytes).
bool HasFrameSync(const std::uint8_t *bytes);

/// Whether a decoder that syncs on the first plausible header would take these four bytes for
/// one: the sync, and no reserved version, layer, bitrate or sample-rate index. Free format
/// passes. Looser than MpegHeader::decode on purpose: it answers "could an encoder lock onto this".
bool LooksLikeFrameHeader(const std::uint8_t *bytes);
