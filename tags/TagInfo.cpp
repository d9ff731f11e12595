#include "TagInfo.h"

#include <algorithm>

namespace {

constexpr std::size_t FrameHeaderSize = 10;
// A synchsafe number has four 7-bit groups.
constexpr std::int64_t SynchsafeLimit = std::int64_t { 1 } << 28;

} // namespace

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

std::array<std::uint8_t, TagInfo::HeaderSize> TagInfo::HeaderBytes() const
{
    return { static_cast<std::uint8_t>(Identifier[0]), static_cast<std::uint8_t>(Identifier[1]),
        static_cast<std::uint8_t>(Identifier[2]), MajorVersion, Revision, Flags, SizeBytes[0], SizeBytes[1],
        SizeBytes[2], SizeBytes[3] };
}

std::int32_t DeclaredTagSize(const TagInfo &info)
{
    const auto &b = info.SizeBytes;
    // At most 255 * (2^21 + 2^14 + 2^7 + 1) + 10, well inside 32 bits.
    const std::int32_t size = (std::int32_t { b[0] } << 21) + (std::int32_t { b[1] } << 14)
        + (std::int32_t { b[2] } << 7) + std::int32_t { b[3] }
        + static_cast<std::int32_t>(TagInfo::HeaderSize);
    return size > info.FileSize ? 0 : size;
}

std::int32_t BigEndianToInt(std::span<const std::uint8_t, 4> bytes)
{
    const std::uint32_t value = (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16)
        | (std::uint32_t { bytes[2] } << 8) | std::uint32_t { bytes[3] };
    return static_cast<std::int32_t>(value);
}

std::array<std::uint8_t, 4> IntToBigEndian(std::uint32_t value)
{
    return { static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value) };
}

void StoreFrameText(std::span<const std::uint8_t, 4> identifier, std::string_view data, TagInfo &info)
{
    const std::string_view id(reinterpret_cast<const char *>(identifier.data()), identifier.size());
    for (std::size_t slot = 0; slot < FrameIds.size(); ++slot) {
        if (FrameIds[slot] == id)
            info.FrameTexts[slot] = data;
    }
}

bool FillHeader(TagInfo &info)
{
    std::int64_t total = 0;
    for (const std::string &data : info.FrameTexts) {
        if (!data.empty())
            total += static_cast<std::int64_t>(FrameHeaderSize + data.size());
    }
    if (total >= SynchsafeLimit)
        return false;
    info.Identifier = { 'I', 'D', '3' };
    info.MajorVersion = 3;
    info.Revision = 0;
    info.Flags = 0;
    for (std::size_t i = 0; i < 4; ++i)
        info.SizeBytes[i] = static_cast<std::uint8_t>((total >> (7 * (3 - i))) & 0x7F);
    return true;
}

std::vector<std::uint8_t> BuildTag(const TagInfo &info)
{
    const auto header = info.HeaderBytes();
    std::vector<std::uint8_t> tag(header.begin(), header.end());
    for (std::size_t slot = 0; slot < FrameIds.size(); ++slot) {
        const std::string &data = info.FrameTexts[slot];
        if (data.empty())
            continue;
        // Frame header: identifier, data size (plain big-endian, not synchsafe), two flag bytes.
        tag.insert(tag.end(), FrameIds[slot].begin(), FrameIds[slot].end());
        const auto size = IntToBigEndian(static_cast<std::uint32_t>(data.size()));
        tag.insert(tag.end(), size.begin(), size.end());
        tag.insert(tag.end(), { 0, 0 });
        tag.insert(tag.end(), data.begin(), data.end());
    }
    return tag;
}
