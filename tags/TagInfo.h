#pragma once

#include <array>
#include <cstdint>
#include <span>

/// The 10-byte header that starts an ID3v2 tag, and the size of the file it came from.
///
/// Layout: "ID3", major version, revision, flags, and the size of the tag after the header as
/// four 7-bit groups (a "synchsafe" number). Flag bits: 0x80 unsynchronisation (in ID3v2.4:
/// of every frame), 0x40 an extended header follows (in ID3v2.2: the tag is compressed),
/// 0x10 a 10-byte footer follows the tag (ID3v2.4 only).
struct TagInfo
{
    std::array<char, 3> Identifier {};
    std::uint8_t MajorVersion = 0;
    std::uint8_t Revision = 0;
    std::uint8_t Flags = 0;
    std::array<std::uint8_t, 4> SizeBytes {};

    std::int64_t FileSize = 0;

    static constexpr std::size_t HeaderSize = 10;
    static constexpr std::size_t FooterSize = 10;

    /// Reads the header from the first 10 bytes of `bytes`; FileSize becomes `fileSize`.
    static TagInfo Parse(std::span<const std::uint8_t, HeaderSize> bytes, std::int64_t fileSize);

    /// Whether the header starts with "ID3".
    bool HasIdentifier() const;
    /// Fills the header fields from the 10 header bytes.
    void SetHeaderBytes(std::span<const std::uint8_t, HeaderSize> bytes);

    /// Whether this program reads the frames of the tag: ID3v2.2 (unless compressed), 2.3, 2.4.
    bool FramesReadable() const;
    bool Unsynchronised() const { return (Flags & 0x80) != 0; }
    bool HasExtendedHeader() const { return MajorVersion >= 3 && (Flags & 0x40) != 0; }
    bool HasFooter() const { return MajorVersion == 4 && (Flags & 0x10) != 0; }

    /// The size of the tag after the header as declared, the size bytes used whole (their top
    /// bits not masked off).
    std::int64_t BodySize() const;
    /// Where the tag ends as declared: header, body and a footer when the flags announce one.
    std::int64_t DeclaredEnd() const;
};

/// The whole tag size the header declares, 10 header bytes included (a footer not). The four
/// size bytes are used as they are, their top bits not masked off. 0 when the tag would reach
/// past the end of the file.
std::int32_t DeclaredTagSize(const TagInfo &info);
