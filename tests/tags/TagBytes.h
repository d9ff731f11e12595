#pragma once

// Byte fixtures for the tag tests: ID3v2 headers and frames, texts in their stored encodings.
#include "FrameText.h"
#include "TempDir.h"

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <string>
#include <string_view>

// An ID3v2 header of the given major version declaring `size` bytes after it, as a synchsafe number.
inline Bytes Id3Header(std::uint32_t size, std::uint8_t version = 3)
{
    return { 'I', 'D', '3', version, 0, 0, static_cast<std::uint8_t>((size >> 21) & 0x7F),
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

// An ID3v2 tag holding `frames` and `padding` zero bytes, its size declared to match.
inline Bytes Tag(const Bytes &frames, std::size_t padding = 0, std::uint8_t version = 3)
{
    return Id3Header(static_cast<std::uint32_t>(frames.size() + padding), version) + frames + Fill(padding);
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

// Failures show texts as hexadecimal bytes with their encoding.
inline void PrintTo(const FrameText &text, std::ostream *os)
{
    *os << (text.encoding == TextEncoding::Utf16 ? "utf16[" : "latin1[");
    for (const char c : text.bytes)
        *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << (static_cast<unsigned>(c) & 0xFF);
    *os << std::dec << " ]";
}
