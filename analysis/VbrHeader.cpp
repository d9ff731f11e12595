#include "VbrHeader.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t VbriOffset = 4 + 32; // always behind 32 bytes, whatever the version
constexpr std::size_t TocBytes = 100;
constexpr std::size_t LameTagBytes = 36;
constexpr int LargestLameDelay = 3000; // LAME itself ignores values above this

std::uint32_t BigEndian32(const std::uint8_t *p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8)
        | std::uint32_t { p[3] };
}

bool Holds(std::span<const std::uint8_t> frame, std::size_t at, const char *text)
{
    return frame.size() >= at + 4 && std::memcmp(frame.data() + at, text, 4) == 0;
}

std::optional<VbrHeader> ParseXing(std::span<const std::uint8_t> frame, std::size_t at)
{
    VbrHeader vbr;
    vbr.kind = Holds(frame, at, "Xing") ? VbrHeader::Kind::Xing : VbrHeader::Kind::Info;
    if (frame.size() < at + 8)
        return std::nullopt;
    // Flags: 1 frame count, 2 byte count, 4 a table of contents, 8 a quality figure; the fields
    // follow in that order.
    const std::uint32_t flags = BigEndian32(frame.data() + at + 4);
    std::size_t field = at + 8;
    if ((flags & 1) != 0) {
        if (frame.size() < field + 4)
            return std::nullopt;
        vbr.frames = BigEndian32(frame.data() + field);
        field += 4;
    }
    if ((flags & 2) != 0) {
        if (frame.size() < field + 4)
            return std::nullopt;
        vbr.bytes = BigEndian32(frame.data() + field);
        field += 4;
    }
    if ((flags & 4) != 0)
        field += TocBytes;
    if ((flags & 8) != 0)
        field += 4;
    // LAME's tag: a 9-byte encoder name, then bytes 21-23 hold the 12-bit delay and padding.
    if (frame.size() >= field + LameTagBytes && std::memcmp(frame.data() + field, "LAME", 4) == 0) {
        const std::uint8_t *lengths = frame.data() + field + 21;
        const int delay = (lengths[0] << 4) | (lengths[1] >> 4);
        const int padding = ((lengths[1] & 0x0F) << 8) | lengths[2];
        if (delay <= LargestLameDelay && padding <= LargestLameDelay) {
            vbr.lameTag = true;
            vbr.encoderDelay = delay;
            vbr.encoderPadding = padding;
        }
    }
    return vbr;
}

} // namespace

std::optional<VbrHeader> VbrHeader::parse(const MpegHeader &header, std::span<const std::uint8_t> frame)
{
    if (header.layer != 3)
        return std::nullopt;
    // The Xing header follows the side information; some encoders count a CRC in front of it.
    const std::size_t at = 4 + static_cast<std::size_t>(header.sideInfoBytes());
    for (const std::size_t offset : { at, at + 2 }) {
        if (offset != at && !header.crcProtected)
            break;
        if (Holds(frame, offset, "Xing") || Holds(frame, offset, "Info"))
            return ParseXing(frame, offset);
    }
    if (Holds(frame, VbriOffset, "VBRI") && frame.size() >= VbriOffset + 18) {
        // "VBRI", version, delay, quality (two bytes each), then the byte and frame counts.
        VbrHeader vbr;
        vbr.kind = Kind::Vbri;
        vbr.bytes = BigEndian32(frame.data() + VbriOffset + 10);
        vbr.frames = BigEndian32(frame.data() + VbriOffset + 14);
        return vbr;
    }
    return std::nullopt;
}

bool VbrHeader::consistentWith(const MpegHeader &header, std::int64_t audioBytes) const
{
    if (!frames || !bytes || *frames == 0)
        return false;
    return std::llabs(static_cast<std::int64_t>(*bytes) - audioBytes) <= header.largestFrameBytes();
}
