#pragma once

#include "MpegHeader.h"
#include "TempDir.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

// Byte layouts of MPEG streams and tags for the analysis's tests. Frames are filled with 0x55,
// which holds no sync.

/// One frame: the four header bytes, then `fill` up to the length the header gives.
inline Bytes Frame(std::uint32_t header, std::uint8_t fill = 0x55)
{
    Bytes frame(static_cast<std::size_t>(MpegHeader::decode(header)->frameBytes()), fill);
    for (int i = 0; i < 4; ++i)
        frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(header >> (24 - 8 * i));
    return frame;
}

inline Bytes Frames(std::uint32_t header, int count)
{
    Bytes frames;
    for (int i = 0; i < count; ++i)
        frames = frames + Frame(header);
    return frames;
}

inline void PutBigEndian(Bytes &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

/// A first frame holding a "Xing" or "Info" header with a frame and a byte count, and LAME's
/// tag with its delay and padding when `lame` is set. (MPEG 1 stereo: the fields follow 32 bytes
/// of side information.)
inline Bytes XingFrame(std::uint32_t header, std::string_view kind, std::uint32_t frames, std::uint32_t bytes,
    bool lame = false, int delay = 576, int padding = 1000)
{
    Bytes frame = Frame(header, 0);
    const std::size_t at = 4 + static_cast<std::size_t>(MpegHeader::decode(header)->sideInfoBytes());
    std::copy(kind.begin(), kind.end(), frame.begin() + static_cast<std::ptrdiff_t>(at));
    PutBigEndian(frame, at + 4, 0x0F); // frames, bytes, table of contents, quality
    PutBigEndian(frame, at + 8, frames);
    PutBigEndian(frame, at + 12, bytes);
    if (lame) {
        const std::size_t tag = at + 8 + 8 + 100 + 4;
        const std::string_view name = "LAME3.100";
        std::copy(name.begin(), name.end(), frame.begin() + static_cast<std::ptrdiff_t>(tag));
        frame[tag + 21] = static_cast<std::uint8_t>(delay >> 4);
        frame[tag + 22] = static_cast<std::uint8_t>(((delay & 0x0F) << 4) | (padding >> 8));
        frame[tag + 23] = static_cast<std::uint8_t>(padding);
    }
    return frame;
}

/// An ID3v2.3 header declaring `size` bytes after it.
inline Bytes Id3v2Header(std::uint32_t size, std::uint8_t flags = 0)
{
    return { 'I', 'D', '3', 3, 0, flags, static_cast<std::uint8_t>((size >> 21) & 0x7F),
        static_cast<std::uint8_t>((size >> 14) & 0x7F), static_cast<std::uint8_t>((size >> 7) & 0x7F),
        static_cast<std::uint8_t>(size & 0x7F) };
}

/// An ID3v2.3 tag of `size` bytes of `fill` after its header.
inline Bytes Id3v2Tag(std::uint32_t size, std::uint8_t flags = 0, std::uint8_t fill = 0)
{
    return Id3v2Header(size, flags) + Fill(size, fill);
}

inline Bytes Id3v1Record()
{
    return TextBytes("TAG") + Fill(125, ' ');
}

/// An APEv2 tag of `items` bytes of items: optional header, the items, the footer.
inline Bytes ApeTag(std::uint32_t items, bool withHeader, std::uint32_t declared = 0)
{
    const std::uint32_t size = declared != 0 ? declared : items + 32;
    Bytes block = TextBytes("APETAGEX") + Fill(24);
    block[8] = 0xD0; // version 2000, little-endian
    block[9] = 0x07;
    for (int i = 0; i < 4; ++i)
        block[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    if (withHeader)
        block[23] = 0x80; // flag: the tag has a header
    return (withHeader ? block : Bytes {}) + Fill(items, 'a') + block;
}

inline Bytes Lyrics3v2Tag(std::string_view lyrics)
{
    const Bytes body = TextBytes("LYRICSBEGIN") + TextBytes(lyrics);
    char digits[7];
    std::snprintf(digits, sizeof digits, "%06zu", body.size());
    return body + TextBytes(digits) + TextBytes("LYRICS200");
}
