// Feeds arbitrary bytes, as a file, to the tag readers, and checks that what they read survives
// being written as a tag and read again. A failed rewrite must leave the file as it was.
#include "FrameText.h"
#include "MemoryFile.h"
#include "Mp3V1Tag.h"
#include "TID3v2.h"
#include "TagTransfer.h"

#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// An ID3v1 text as it reads back after being written: up to its first NUL, then zero bytes.
std::string CutAtNul(std::string text, std::size_t keep)
{
    const std::size_t end = std::min(text.find('\0'), keep);
    for (std::size_t i = end; i < text.size(); ++i)
        text[i] = '\0';
    return text;
}

// The ID3v2 tag WriteTags makes of the texts, as bytes (the steps of WriteTags, without the file).
std::vector<std::uint8_t> Id3v2TagOf(const TagTexts &texts)
{
    TID3v2 tag;
    tag.FSetTitle(texts.Title, texts.TitleEncoding);
    tag.FSetArtist(texts.Artist, texts.ArtistEncoding);
    tag.FSetAlbum(texts.Album, texts.AlbumEncoding);
    tag.FSetYear(texts.Year, texts.YearEncoding);
    tag.FSetComment(texts.Comment, texts.CommentEncoding);
    tag.FSetGenre(texts.Genre, texts.GenreEncoding);
    tag.FSetTrack(static_cast<std::uint8_t>(std::stoi(texts.Track)));
    return tag.TagBytes();
}

// An empty text writes no frame, so the encoding it had is not kept; compare it as Latin1.
TagTexts WithoutEncodingOfEmptyTexts(TagTexts texts)
{
    const auto clear = [](const std::string &text, TextEncoding &encoding) {
        if (text.empty())
            encoding = TextEncoding::Latin1;
    };
    clear(texts.Title, texts.TitleEncoding);
    clear(texts.Artist, texts.ArtistEncoding);
    clear(texts.Album, texts.AlbumEncoding);
    clear(texts.Year, texts.YearEncoding);
    clear(texts.Genre, texts.GenreEncoding);
    clear(texts.Comment, texts.CommentEncoding);
    return texts;
}

void CheckId3v2RoundTrip(const TagTexts &texts)
{
    const std::vector<std::uint8_t> tag = Id3v2TagOf(texts);
    const MemoryFile written(tag.data(), tag.size());
    TagTexts again;
    Check(ReadTags(written.path(), again) == Id3v2Tag);
    // Reading trims both ends; a genre that had a blank after its "(n)" loses it the second time.
    TagTexts expected = texts;
    const FrameText genre = ParseGenre({ texts.Genre, texts.GenreEncoding });
    expected.Genre = genre.bytes;
    Check(again == WithoutEncodingOfEmptyTexts(expected));
}

void CheckId3v1RoundTrip(const TagTexts &texts)
{
    const MemoryFile written(nullptr, 0);
    Check(WriteTags(written.path(), Id3v1Tag, texts));
    TagTexts again;
    Check(ReadTags(written.path(), again) == Id3v1Tag);
    Check(again.Title == CutAtNul(texts.Title, 30));
    Check(again.Artist == CutAtNul(texts.Artist, 30));
    Check(again.Album == CutAtNul(texts.Album, 30));
    Check(again.Year == CutAtNul(texts.Year, 4));
    Check(again.Genre == texts.Genre);
    Check(again.Comment.substr(0, 29) == CutAtNul(texts.Comment, 28).substr(0, 29));
    Check(again.Track == texts.Track);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MemoryFile file(data, size);

    TID3v2 id3v2;
    const bool headerRead = id3v2.ReadFromFile(file.path());
    Check(headerRead == (size >= 10));
    Check(id3v2.Exists == (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3'));

    Mp3V1Tag id3v1;
    id3v1.FileName = file.path();
    const bool recordRead = id3v1.ReadTag();
    Check(!recordRead || (id3v1.Title.size() == 30 && id3v1.Year.size() == 4 && id3v1.Comment.size() == 30));

    TagTexts texts;
    const TagKind kind = ReadTags(file.path(), texts);
    if (kind == Id3v2Tag)
        CheckId3v2RoundTrip(texts);
    else if (kind == Id3v1Tag)
        CheckId3v1RoundTrip(texts);

    // No temporary file can be made beside a file in /proc, so the rewrite fails; the file must
    // then read exactly as before.
    if (kind != NoTag) {
        Check(!WriteTags(file.path(), kind == Id3v1Tag ? Id3v2Tag : kind, texts));
        TagTexts after;
        Check(ReadTags(file.path(), after) == kind && after == texts);
    }
    return 0;
}
