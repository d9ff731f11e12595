#pragma once

#include "MpegHeader.h"

#include <cstdint>
#include <optional>

class ByteSource;

/// A frame header found in a file, where it starts.
struct FoundFrame
{
    std::int64_t offset = -1;
    MpegHeader header;
};

/// The header at `offset` when it starts a frame that the next one confirms: the header at the
/// computed frame length decodes too and belongs to the same stream. Both headers lie before
/// `audioEnd`. With `stream`, the frame must also belong to that stream.
std::optional<MpegHeader> ConfirmedFrameAt(
    ByteSource &bytes, std::int64_t offset, std::int64_t audioEnd, const MpegHeader *stream = nullptr);

/// The first confirmed frame that starts in [from, limit), or nothing. Runs of bytes without a
/// 0xFF are skipped whole.
std::optional<FoundFrame> FindConfirmedFrame(ByteSource &bytes, std::int64_t from, std::int64_t limit,
    std::int64_t audioEnd, const MpegHeader *stream = nullptr);

/// Whether a header an encoder could lock onto (LooksLikeFrameHeader) starts in [from, to).
///
/// LAME, fed a whole file, skips the leading ID3v2 tags and then takes the first plausible header
/// for the start of the audio, without looking at the frame after it; junk before the real
/// first frame can make it decode a few frames of noise and stop.
bool EncoderCouldSyncIn(ByteSource &bytes, std::int64_t from, std::int64_t to);
