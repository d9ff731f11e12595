#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Identifiers of the seven ID3v2.3 frames the program reads and writes, in the order in which
/// they are written: title, artist, album, track, year, genre, comment.
inline constexpr std::array<std::string_view, 7> FrameIds { "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
    "COMM" };

/// Slots of FrameIds and TagInfo::FrameTexts.
enum FrameSlot : std::size_t {
    TitleSlot,
    ArtistSlot,
    AlbumSlot,
    TrackSlot,
    YearSlot,
    GenreSlot,
    CommentSlot
};

/// Working record of an ID3v2 tag while it is read or written: the 10-byte tag header, the size
/// of the file it came from, and the data of the seven frames (encoding byte first).
struct TagInfo
{
    // The 10 bytes at the start of the file: "ID3", major version, revision, flags and the tag
    // size without the header as four 7-bit groups (a "synchsafe" number).
    std::array<char, 3> Identifier {};
    std::uint8_t MajorVersion = 0;
    std::uint8_t Revision = 0;
    std::uint8_t Flags = 0;
    std::array<std::uint8_t, 4> SizeBytes {};

    std::int64_t FileSize = 0;
    std::array<std::string, FrameIds.size()> FrameTexts;

    static constexpr std::size_t HeaderSize = 10;

    /// Whether the header starts with "ID3".
    bool HasIdentifier() const;
    /// Fills the header fields from the 10 header bytes.
    void SetHeaderBytes(std::span<const std::uint8_t, HeaderSize> bytes);
    /// The header fields as their 10 bytes.
    std::array<std::uint8_t, HeaderSize> HeaderBytes() const;
};

/// The whole tag size the header declares, 10 header bytes included. The four size bytes are
/// used as they are, their top bits not masked off. 0 when the tag would reach past the end of
/// the file.
std::int32_t DeclaredTagSize(const TagInfo &info);

/// Four bytes, most significant first, as a signed 32-bit number: the frame size field of an
/// ID3v2.3 frame header.
std::int32_t BigEndianToInt(std::span<const std::uint8_t, 4> bytes);

/// The inverse of BigEndianToInt.
std::array<std::uint8_t, 4> IntToBigEndian(std::uint32_t value);

/// Keeps `data` as the data of every frame slot whose identifier equals `identifier`; a later
/// frame of the same identifier replaces an earlier one, other identifiers are ignored.
void StoreFrameText(std::span<const std::uint8_t, 4> identifier, std::string_view data, TagInfo &info);

/// Sets the header for a new ID3v2.3.0 tag holding the non-empty frame slots: "ID3", version 3,
/// revision 0, no flags, and as size the frames' total (10 header bytes plus the data of each
/// frame) as a synchsafe number. False when the total does not fit in its 28 bits.
bool FillHeader(TagInfo &info);

/// The complete tag for the header and frame slots: the header, then a frame for each non-empty
/// slot in slot order, with no padding after the last frame. Call FillHeader first.
std::vector<std::uint8_t> BuildTag(const TagInfo &info);
