#pragma once

#include "MpegHeader.h"
#include "TagBounds.h"
#include "VbrHeader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

class ByteSource;

/// A file walked from frame to frame, as a decoder plays it.
///
/// The walk starts after the leading ID3v2 tags and stops at the tags at the end. A frame counts
/// when the header at its computed length belongs to the same stream, or when it is the last one
/// of a run of frames and ends exactly where the audio ends. Where the chain breaks, the walk
/// resynchronises on the next frame that is confirmed that way, as players do; bytes in between
/// are skipped. The first confirmed frame fixes the stream (version, layer, sample rate).
struct FrameChain
{
    enum class Outcome { Missing, Unreadable, Walked };

    Outcome outcome = Outcome::Walked;
    std::int64_t fileSize = 0;
    TagBounds tags;

    std::int64_t firstFrameOffset = -1; // -1: no confirmed frame
    std::optional<MpegHeader> firstHeader;
    std::optional<VbrHeader> vbr; // carried by the first frame

    std::int64_t frames = 0; // along the chain, a first frame holding a VBR header included
    std::int64_t audioFrames = 0; // without that frame
    std::int64_t frameBytes = 0; // of the frames along the chain
    std::int64_t skippedBytes = 0; // between the first frame and the audio's end, outside the chain

    /// The VBR header's frame count was used for the duration: it agrees with the file's bytes.
    bool vbrCountUsed = false;
    double walkedSeconds = 0.0; // from the audio frames walked
    double durationSeconds = 0.0; // from the VBR count where it is used, else as walked

    /// Bytes that an encoder would take for a frame header lie between the leading tags and the
    /// first frame: fed the whole file, LAME would start decoding there. It must be fed the audio
    /// from `firstFrameOffset` on instead.
    bool encoderSyncsEarly = false;

    /// Fewer than two frames is no stream: nothing to re-encode.
    bool usable() const { return outcome == Outcome::Walked && frames >= 2; }
    /// The MPEG layer of the stream (1 to 3), 0 without one.
    int layer() const { return firstHeader ? firstHeader->layer : 0; }
};

/// The pieces a walk over a file reads (see FileBytes): large, because it reads the whole file.
inline constexpr std::size_t FrameChainChunkBytes = 256 * 1024;

/// Walks the frames of the bytes.
FrameChain WalkFrameChain(ByteSource &bytes);

/// Walks the frames of a file, reading it once from start to end in large pieces.
FrameChain WalkFrameChain(const std::filesystem::path &path);
