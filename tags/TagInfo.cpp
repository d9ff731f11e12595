/*
 * Fills a TagInfo from the 10 raw header bytes, then derives from its version, flags and size
 * bytes whether frames are readable, the body size and the declared end.
 */
#include "TagInfo.h"

#include "SynchData.h"

#include <algorithm>

TagInfo TagInfo::Parse(std::span<const std::uint8_t, HeaderSize> bytes, std::int64_t fileSize)
{
    TagInfo info;
    info.SetHeaderBytes(bytes);
    // Kept so that DeclaredTagSize can compare the tag against the file.
    info.FileSize = fileSize;
    return info;
}

bool TagInfo::HasIdentifier() const
{
    return Identifier == std::array<char, 3> { 'I', 'D', '3' };
}

void TagInfo::SetHeaderBytes(std::span<const std::uint8_t, HeaderSize> bytes)
{
    std::transform(bytes.begin(), bytes.begin() + 3, Identifier.begin(),
        [](std::uint8_t b) { return static_cast<char>(b); });
    MajorVersion = bytes[3];
    Revision = bytes[4];
    Flags = bytes[5];
    std::copy(bytes.begin() + 6, bytes.end(), SizeBytes.begin());
}

bool TagInfo::FramesReadable() const
{
    // A compressed ID3v2.2 tag was never specified in any detail; nothing can be read from it.
    if (MajorVersion == 2)
        return (Flags & 0x40) == 0;
    // Any other major version, such as 5, reads no frames.
    return MajorVersion == 3 || MajorVersion == 4;
}

std::int64_t TagInfo::BodySize() const
{
    // At most 255 * (2^21 + 2^14 + 2^7 + 1), well inside 32 bits.
    return DecodeSynchsafe(SizeBytes);
}

std::int64_t TagInfo::DeclaredEnd() const
{
    // For ID3v2.4 with the footer flag and size bytes 00 00 02 01 (body 257), the end is 10 + 257
    // + 10 = 277.
    return static_cast<std::int64_t>(HeaderSize) + BodySize()
        + (HasFooter() ? static_cast<std::int64_t>(FooterSize) : 0);
}

std::int32_t DeclaredTagSize(const TagInfo &info)
{
    const std::int64_t size = static_cast<std::int64_t>(TagInfo::HeaderSize) + info.BodySize();
    // In a 1000-byte file, a declared body of 995 gives 0, and a body of 990 gives 1000.
    return size > info.FileSize ? 0 : static_cast<std::int32_t>(size);
}
