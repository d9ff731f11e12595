#include "TagTransfer.h"

#include "Mp3V1Tag.h"
#include "TID3v2.h"

namespace {

// The track text as a number: every byte that is not a digit counts as "0", an empty text is 0,
// and only the low 8 bits are kept (computed digit by digit, so any length is safe).
std::uint8_t TrackValue(std::string_view text)
{
    unsigned value = 0;
    for (const char c : text)
        value = (value * 10 + (c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0)) & 0xFF;
    return static_cast<std::uint8_t>(value);
}

} // namespace

TagKind ReadTags(const std::filesystem::path &path, TagTexts &texts)
{
    texts = {};
    TID3v2 id3v2;
    id3v2.ReadFromFile(path);
    if (id3v2.Exists) {
        // The ID3v1 tag is not consulted, even when the ID3v2 tag is of a version left unread.
        texts.Title = id3v2.Title.bytes;
        texts.Artist = id3v2.Artist.bytes;
        texts.Album = id3v2.Album.bytes;
        texts.Year = id3v2.Year.bytes;
        texts.Genre = id3v2.Genre.bytes;
        texts.Comment = id3v2.Comment.bytes;
        texts.Track = std::to_string(id3v2.Track);
        texts.TitleEncoding = id3v2.Title.encoding;
        texts.ArtistEncoding = id3v2.Artist.encoding;
        texts.AlbumEncoding = id3v2.Album.encoding;
        texts.YearEncoding = id3v2.Year.encoding;
        texts.GenreEncoding = id3v2.Genre.encoding;
        texts.CommentEncoding = id3v2.Comment.encoding;
        return Id3v2Tag;
    }

    Mp3V1Tag id3v1;
    id3v1.FileName = path;
    if (id3v1.ReadTag()) {
        texts.Title = id3v1.Title;
        texts.Artist = id3v1.Artist;
        texts.Album = id3v1.Album;
        texts.Year = id3v1.Year;
        texts.Genre = id3v1.Genre;
        texts.Comment = id3v1.Comment;
        texts.Track = id3v1.Track;
        return Id3v1Tag;
    }
    return NoTag;
}

bool WriteTags(const std::filesystem::path &path, TagKind kind, const TagTexts &texts)
{
    if (kind == Id3v1Tag) {
        Mp3V1Tag id3v1;
        id3v1.FileName = path;
        id3v1.Title = texts.Title;
        id3v1.Artist = texts.Artist;
        id3v1.Album = texts.Album;
        id3v1.Year = texts.Year;
        id3v1.Genre = texts.Genre;
        id3v1.Comment = texts.Comment;
        id3v1.Track = texts.Track;
        return id3v1.WriteTag();
    }
    if (kind == Id3v2Tag) {
        TID3v2 id3v2;
        id3v2.FSetTitle(texts.Title, texts.TitleEncoding);
        id3v2.FSetArtist(texts.Artist, texts.ArtistEncoding);
        id3v2.FSetAlbum(texts.Album, texts.AlbumEncoding);
        id3v2.FSetYear(texts.Year, texts.YearEncoding);
        id3v2.FSetComment(texts.Comment, texts.CommentEncoding);
        id3v2.FSetGenre(texts.Genre, texts.GenreEncoding);
        id3v2.FSetTrack(TrackValue(texts.Track));
        return id3v2.SaveToFile(path);
    }
    return true;
}
