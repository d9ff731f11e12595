#pragma once

#include <cstdint>

class ByteSource;

/// Where the tags around the audio of a file lie.
struct TagBounds
{
    /// End of the ID3v2 tags at the start of the file (0 without one): a tag counts when its
    /// end lies inside the file, and a tag that starts right where the previous one ends counts
    /// too. The audio is looked for from here on.
    std::int64_t leadingEnd = 0;
    /// The part of the first tag the encoder copies into its output: its header and the size the
    /// header declares (a footer is not copied); 0 without a leading tag.
    std::int64_t encoderCopiedBytes = 0;
    /// Start of the tags at the end of the file (ID3v1, APEv2, Lyrics3 v2, an appended ID3v2 tag,
    /// in any order); the file's size without one. Never before `leadingEnd`.
    std::int64_t trailingStart = 0;

    std::int64_t trailingBytes(std::int64_t fileSize) const { return fileSize - trailingStart; }
    /// Bytes between the tags.
    std::int64_t audioBytes() const { return trailingStart - leadingEnd; }
};

/// Finds the tags by their headers and footers only: a few small reads at both ends.
TagBounds FindTagBounds(ByteSource &bytes);
