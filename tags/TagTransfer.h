#pragma once

#include "FrameText.h"

#include <cstdint>
#include <filesystem>
#include <string>

/// The kind of tag ReadTags found and WriteTags writes.
enum TagKind : std::uint8_t { NoTag = 0, Id3v1Tag = 1, Id3v2Tag = 2 };

/// The seven texts a tag transfer carries, as 8-bit byte strings.
///
/// From an ID3v1 tag they are the record's fields as stored (fixed widths, trailing NULs
/// included), the genre name and the track as decimal text. From an ID3v2 tag they are the
/// trimmed frame texts, the genre without any leading "(n)" part, the comment with a description
/// it had in front (description, NUL, text) and the track as decimal text ("0" for none). A text
/// from a UTF-16 frame stays UTF-16 (see FrameText) and its encoding is kept beside it, so that
/// the written tag holds the same text; ID3v1 texts are always Latin1.
struct TagTexts
{
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;
    std::string Genre;
    std::string Comment;
    std::string Track;

    TextEncoding TitleEncoding = TextEncoding::Latin1;
    TextEncoding ArtistEncoding = TextEncoding::Latin1;
    TextEncoding AlbumEncoding = TextEncoding::Latin1;
    TextEncoding YearEncoding = TextEncoding::Latin1;
    TextEncoding GenreEncoding = TextEncoding::Latin1;
    TextEncoding CommentEncoding = TextEncoding::Latin1;

    bool operator==(const TagTexts &) const = default;
};

/// Reads the tag of `path` into `texts`: its ID3v2 tag when the file begins with "ID3" (of any
/// version; only ID3v2.3 frames are read, so other versions give empty texts), otherwise its
/// ID3v1 tag, otherwise nothing (all texts empty).
TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts);

/// Writes `texts` onto `path` as a tag of `kind`: an ID3v1.1 record appended at the end, or an
/// ID3v2.3 tag in front of the audio data (in place of one already there). Any other kind
/// writes nothing and does not even open the file. True when the tag was written or there was
/// nothing to write.
bool WriteTags(const std::filesystem::path &path, TagKind kind, const TagTexts &texts);
