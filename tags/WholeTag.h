#pragma once

#include <cstdint>
#include <span>
#include <vector>

class Id3v2Source;

// The whole ID3v2 tag of a source file as an ID3v2.3 result carries it: every frame converted
// (see Id3v23Conversion), no padding.

/// The converted tag of `source`: all its frames read and converted. A bare 10-byte header when
/// the tag has no frame that can be read; empty when the source has no tag, or the converted
/// frames do not fit in an ID3v2 tag.
std::vector<std::uint8_t> WholeTagBytes(Id3v2Source &source);

/// As above, for the tag at the start of a whole file in memory.
std::vector<std::uint8_t> WholeTagBytes(std::span<const std::uint8_t> file);

/// The size of WholeTagBytes, 0 without a tag. Reads the frame headers, and of the frames only
/// what their converted size depends on: all of a text frame, the bytes of a picture in front of
/// the image, the first 128 KiB of an unsynchronised ID3v2.4 frame. Not exact for an
/// unsynchronised ID3v2.4 frame longer than that: its data length indicator counts then, or
/// without one the size it has stored (more than it holds).
std::int64_t WholeTagSize(Id3v2Source &source);
