#pragma once

// Byte fixtures for the tag tests: ID3v2 headers and frames, texts in their stored encodings.
#include "FrameText.h"
#include "TagTexts.h"
#include "TempDir.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

// A synchsafe number: four 7-bit groups.
inline Bytes Synchsafe(std::uint32_t value)
{
    return { static_cast<std::uint8_t>((value >> 21) & 0x7F), static_cast<std::uint8_t>((value >> 14) & 0x7F),
        static_cast<std::uint8_t>((value >> 7) & 0x7F), static_cast<std::uint8_t>(value & 0x7F) };
}

// An ID3v2 header of the given major version and flags declaring `size` bytes after it, as a
// synchsafe number.
inline Bytes Id3Header(std::uint32_t size, std::uint8_t version = 3, std::uint8_t flags = 0)
{
    return { 'I', 'D', '3', version, 0, flags, static_cast<std::uint8_t>((size >> 21) & 0x7F),
        static_cast<std::uint8_t>((size >> 14) & 0x7F), static_cast<std::uint8_t>((size >> 7) & 0x7F),
        static_cast<std::uint8_t>(size & 0x7F) };
}

// An ID3v2.3 frame header with the given size field, followed by `data`.
inline Bytes FrameWithSize(std::string_view id, std::uint32_t size, const Bytes &data)
{
    return TextBytes(id)
        + Bytes { static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
              static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 0, 0 }
    + data;
}

inline Bytes Frame(std::string_view id, const Bytes &data)
{
    return FrameWithSize(id, static_cast<std::uint32_t>(data.size()), data);
}

// An ID3v2.2 frame: three-letter identifier, three-byte size, then `data`.
inline Bytes Frame22(std::string_view id, const Bytes &data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    return TextBytes(id)
        + Bytes { static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
              static_cast<std::uint8_t>(size) }
    + data;
}

// An ID3v2.4 frame: its size synchsafe, its flags as given.
inline Bytes Frame24(std::string_view id, const Bytes &data, std::uint16_t flags = 0)
{
    return TextBytes(id) + Synchsafe(static_cast<std::uint32_t>(data.size()))
        + Bytes { static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags) } + data;
}

// An ID3v2 tag holding `frames` and `padding` zero bytes, its size declared to match.
inline Bytes Tag(
    const Bytes &frames, std::size_t padding = 0, std::uint8_t version = 3, std::uint8_t flags = 0)
{
    return Id3Header(static_cast<std::uint32_t>(frames.size() + padding), version, flags) + frames
        + Fill(padding);
}

// A few bytes that look like the start of MPEG audio, to follow a tag.
inline const Bytes Audio = Bytes { 0xFF, 0xFB, 0x90, 0x64 } + Fill(60, 0x55);

// Text frame data: encoding byte 0 and the text.
inline Bytes Latin1Data(std::string_view text)
{
    return Bytes { 0 } + TextBytes(text);
}

// UTF-16 bytes with a byte-order mark; every char16_t is one code unit.
inline Bytes Utf16Bytes(std::u16string_view text, bool bigEndian = false)
{
    Bytes bytes = bigEndian ? Bytes { 0xFE, 0xFF } : Bytes { 0xFF, 0xFE };
    for (const char16_t unit : text) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// Text frame data: encoding byte 1 and the UTF-16 text.
inline Bytes Utf16Data(std::u16string_view text, bool bigEndian = false)
{
    return Bytes { 1 } + Utf16Bytes(text, bigEndian);
}

inline std::string AsString(const Bytes &bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline FrameText Latin1(std::string_view text)
{
    return { std::string(text), TextEncoding::Latin1 };
}

inline FrameText Utf16(std::u16string_view text, bool bigEndian = false)
{
    return { AsString(Utf16Bytes(text, bigEndian)), TextEncoding::Utf16 };
}

// The seven texts, all ISO-8859-1, given in the order title, artist, album, year, genre,
// comment, track.
inline TagTexts Latin1Texts(std::string_view title, std::string_view artist, std::string_view album,
    std::string_view year, std::string_view genre, std::string_view comment, std::string_view track)
{
    TagTexts texts;
    texts[TitleSlot] = Latin1(title);
    texts[ArtistSlot] = Latin1(artist);
    texts[AlbumSlot] = Latin1(album);
    texts[YearSlot] = Latin1(year);
    texts[GenreSlot] = Latin1(genre);
    texts[CommentSlot] = Latin1(comment);
    texts[TrackSlot] = Latin1(track);
    return texts;
}

// The texts TID3v2 reads: the given slots, every other text empty and the track "0".
inline TagTexts Id3v2Texts(std::initializer_list<std::pair<FrameSlot, FrameText>> texts)
{
    TagTexts all;
    all[TrackSlot] = Latin1("0");
    for (const auto &[slot, text] : texts)
        all[slot] = text;
    return all;
}

// Failures show texts as hexadecimal bytes with their encoding.
inline void PrintTo(const FrameText &text, std::ostream *os)
{
    *os << (text.encoding == TextEncoding::Utf16 ? "utf16[" : "latin1[");
    for (const char c : text.bytes)
        *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << (static_cast<unsigned>(c) & 0xFF);
    *os << std::dec << " ]";
}
