#include "TID3v2.h"

#include "Id3v2File.h"
#include "TagInfo.h"

#include <string>

namespace {

FrameText RightTrimmed(std::string_view text, TextEncoding encoding)
{
    return TrimTextRight({ std::string(text), encoding });
}

} // namespace

TID3v2::TID3v2()
{
    ResetData();
}

void TID3v2::ResetData()
{
    Exists = false;
    Version = 0;
    Size = 0;
    Track = 0;
    Title = {};
    Artist = {};
    Album = {};
    Year = {};
    Genre = {};
    Comment = {};
}

void TID3v2::FSetTitle(std::string_view text, TextEncoding encoding)
{
    Title = RightTrimmed(text, encoding);
}

void TID3v2::FSetArtist(std::string_view text, TextEncoding encoding)
{
    Artist = RightTrimmed(text, encoding);
}

void TID3v2::FSetAlbum(std::string_view text, TextEncoding encoding)
{
    Album = RightTrimmed(text, encoding);
}

void TID3v2::FSetYear(std::string_view text, TextEncoding encoding)
{
    Year = RightTrimmed(text, encoding);
}

void TID3v2::FSetGenre(std::string_view text, TextEncoding encoding)
{
    Genre = RightTrimmed(text, encoding);
}

void TID3v2::FSetComment(std::string_view text, TextEncoding encoding)
{
    Comment = RightTrimmed(text, encoding);
}

void TID3v2::FSetTrack(std::uint8_t value)
{
    Track = value;
}

bool TID3v2::ReadFromFile(const std::filesystem::path &fileName)
{
    ResetData();
    TagInfo info;
    if (!LoadHeader(fileName, info))
        return false;
    if (!info.HasIdentifier())
        return true;
    Exists = true;
    Version = info.MajorVersion;
    Size = DeclaredTagSize(info);
    // Only ID3v2.3 frames are read: ID3v2.2 has other frame headers, and ID3v2.4 tags are
    // present but left unread.
    if (Version != 3 || Size <= 0)
        return true;

    LoadFrames(fileName, info);
    Title = FrameDataText(info.FrameTexts[TitleSlot]);
    Artist = FrameDataText(info.FrameTexts[ArtistSlot]);
    Album = FrameDataText(info.FrameTexts[AlbumSlot]);
    Track = ParseTrack(FrameDataText(info.FrameTexts[TrackSlot]));
    Year = FrameDataText(info.FrameTexts[YearSlot]);
    Genre = ParseGenre(FrameDataText(info.FrameTexts[GenreSlot]));
    Comment = CommentDataText(info.FrameTexts[CommentSlot]);
    return true;
}

std::vector<std::uint8_t> TID3v2::TagBytes() const
{
    TagInfo info;
    info.FrameTexts[TitleSlot] = TextFrameData(Title);
    info.FrameTexts[ArtistSlot] = TextFrameData(Artist);
    info.FrameTexts[AlbumSlot] = TextFrameData(Album);
    if (Track > 0)
        info.FrameTexts[TrackSlot] = TextFrameData({ std::to_string(Track), TextEncoding::Latin1 });
    info.FrameTexts[YearSlot] = TextFrameData(Year);
    // The genre goes out as its plain text, never as a number in parentheses.
    info.FrameTexts[GenreSlot] = TextFrameData(Genre);
    info.FrameTexts[CommentSlot] = CommentFrameData(Comment);
    if (!FillHeader(info))
        return {};
    return BuildTag(info);
}

bool TID3v2::SaveToFile(const std::filesystem::path &fileName) const
{
    const std::vector<std::uint8_t> tag = TagBytes();
    if (tag.empty())
        return false;
    return ReplaceTagInFile(fileName, tag);
}

bool TID3v2::RemoveFromFile(const std::filesystem::path &fileName) const
{
    return ReplaceTagInFile(fileName, std::nullopt);
}
