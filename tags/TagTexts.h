#pragma once

#include "FrameText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

/// Identifiers of the seven ID3v2.3 frames the program reads and writes, in the order in which
/// they are written: title, artist, album, track, year, genre, comment.
inline constexpr std::array<std::string_view, 7> FrameIds { "TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
    "COMM" };

/// Slots of FrameIds and TagTexts.
enum FrameSlot : std::size_t {
    TitleSlot,
    ArtistSlot,
    AlbumSlot,
    TrackSlot,
    YearSlot,
    GenreSlot,
    CommentSlot
};

/// The seven texts a tag carries, one per slot of FrameIds, each with its encoding: the one
/// shape in which the ID3v1 record, the ID3v2 tag and the transfer between them hold them.
///
/// From an ID3v1 record they are its fields as stored (fixed widths, trailing NULs included),
/// the genre's name and the track as decimal text, all ISO-8859-1. From an ID3v2 tag they are
/// the trimmed frame texts, the genre without any leading "(n)" part, the comment with a
/// description it had in front (description, NUL, text), and the track as decimal text ("0" for
/// none); a text that is not ISO-8859-1 is UTF-16 (see FrameText).
using TagTexts = std::array<FrameText, FrameIds.size()>;

/// The track number of TagTexts as decimal text: "0" to "255".
std::string TrackText(std::uint8_t track);

/// How the tag writers read a track text: every byte that is not an ASCII digit counts as "0",
/// an empty text is 0. The number's low 8 bits, and whether it fits in 8 bits; any number of
/// digits is safe.
struct TrackNumber
{
    std::uint8_t lowBits = 0;
    bool fits = true;
};
TrackNumber ReadTrackNumber(std::string_view text);
