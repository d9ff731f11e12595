#pragma once

#include "MpegHeader.h"

#include <cstdint>
#include <optional>
#include <span>

/// The header an encoder puts into the first frame of a Layer III stream (in place of audio) to
/// tell the number of frames and bytes that follow: "Xing" (VBR), "Info" (the same for CBR) or
/// Fraunhofer's "VBRI". LAME appends its own tag to a Xing or Info header, with the samples it
/// added in front of the audio and at its end.
struct VbrHeader
{
    enum class Kind : std::uint8_t { Xing, Info, Vbri };

    Kind kind = Kind::Xing;
    std::optional<std::uint32_t> frames; // audio frames after this one
    std::optional<std::uint32_t> bytes; // the stream's bytes, this frame included
    bool lameTag = false;
    int encoderDelay = 0; // samples; from LAME's tag
    int encoderPadding = 0;

    /// The header carried by the frame that starts at `frame` (its header included), or nothing.
    static std::optional<VbrHeader> parse(const MpegHeader &header, std::span<const std::uint8_t> frame);

    /// The counts hold for this stream: the byte count agrees, within one frame, with the
    /// `audioBytes` that follow the frame's start up to the tags at the end. A file cut short,
    /// or one whose header was copied from another stream, fails this.
    bool consistentWith(const MpegHeader &header, std::int64_t audioBytes) const;
};
