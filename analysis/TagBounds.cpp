#include "TagBounds.h"

#include "ByteSource.h"
#include "LeadingTags.h"

#include <cstring>

namespace {

constexpr std::size_t Id3v2HeaderBytes = 10;
constexpr std::int64_t Id3v1Bytes = 128;
constexpr std::int64_t ApeFooterBytes = 32;
constexpr std::int64_t LyricsTrailerBytes = 15; // six size digits and "LYRICS200"

bool Starts(std::span<const std::uint8_t> bytes, const char *text)
{
    const std::size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

std::uint32_t LittleEndian32(const std::uint8_t *p)
{
    return std::uint32_t { p[0] } | (std::uint32_t { p[1] } << 8) | (std::uint32_t { p[2] } << 16)
        | (std::uint32_t { p[3] } << 24);
}

// The start of one tag that ends at `end`, or -1 when none ends there.
std::int64_t TagEndingAt(ByteSource &bytes, std::int64_t end)
{
    if (end >= Id3v1Bytes && Starts(bytes.read(end - Id3v1Bytes, 3), "TAG"))
        return end - Id3v1Bytes;

    if (end >= ApeFooterBytes) {
        const auto footer = bytes.read(end - ApeFooterBytes, ApeFooterBytes);
        if (footer.size() == ApeFooterBytes && Starts(footer, "APETAGEX")) {
            // The size counts the items and the footer; a header, when flagged, comes on top.
            const std::int64_t size = LittleEndian32(footer.data() + 12);
            const bool hasHeader = (LittleEndian32(footer.data() + 20) & 0x80000000u) != 0;
            const std::int64_t whole = size + (hasHeader ? ApeFooterBytes : 0);
            if (size >= ApeFooterBytes && whole <= end)
                return end - whole;
        }
    }

    if (end >= LyricsTrailerBytes) {
        const auto trailer = bytes.read(end - LyricsTrailerBytes, LyricsTrailerBytes);
        if (trailer.size() == LyricsTrailerBytes && Starts(trailer.subspan(6), "LYRICS200")) {
            // Six digits give the bytes from "LYRICSBEGIN" up to the digits themselves.
            std::int64_t size = 0;
            for (std::size_t i = 0; i < 6; ++i) {
                if (trailer[i] < '0' || trailer[i] > '9')
                    return -1;
                size = size * 10 + (trailer[i] - '0');
            }
            const std::int64_t start = end - LyricsTrailerBytes - size;
            if (start >= 0 && Starts(bytes.read(start, 11), "LYRICSBEGIN"))
                return start;
        }
    }

    if (end >= static_cast<std::int64_t>(2 * Id3v2HeaderBytes)) {
        // An ID3v2 tag appended at the end carries a footer, "3DI", repeating its header.
        const std::int64_t size = Id3v2DeclaredSize(bytes.read(end - 10, Id3v2HeaderBytes), "3DI");
        const std::int64_t start = end - 20 - size;
        if (size >= 0 && start >= 0 && Id3v2DeclaredSize(bytes.read(start, Id3v2HeaderBytes), "ID3") == size)
            return start;
    }
    return -1;
}

} // namespace

TagBounds FindTagBounds(ByteSource &bytes)
{
    TagBounds bounds;
    const std::int64_t size = bytes.size();
    // The frame search starts after the tags as their headers declare them, footer flag included.
    const LeadingTags leading = FindLeadingTags(bytes, LeadingTagRule::Declared);
    bounds.leadingEnd = leading.end;
    bounds.encoderCopiedBytes = leading.firstTagBytes;

    std::int64_t end = size;
    for (;;) {
        const std::int64_t start = TagEndingAt(bytes, end);
        if (start < bounds.leadingEnd)
            break;
        end = start;
    }
    bounds.trailingStart = end;
    return bounds;
}
