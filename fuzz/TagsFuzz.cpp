// Feeds arbitrary bytes, as a whole file, to the tag readers: the seven texts of an ID3v2 tag,
// the ID3v1 record, and the whole ID3v2 tag converted to ID3v2.3. What they read must survive
// being written as a tag and read again, and the size count must match the tag written.
#include "FrameText.h"
#include "Id3v2Source.h"
#include "Mp3V1Tag.h"
#include "TID3v2.h"
#include "WholeTag.h"

#include <cstdlib>
#include <span>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// An ID3v1 text as it reads back after being written: up to its first NUL, then zero bytes.
FrameText CutAtNul(FrameText text, std::size_t keep)
{
    const std::size_t end = std::min(text.bytes.find('\0'), keep);
    for (std::size_t i = end; i < text.bytes.size(); ++i)
        text.bytes[i] = '\0';
    return text;
}

void CheckId3v1RoundTrip(std::span<const std::uint8_t, Mp3V1Tag::RecordSize> record)
{
    Mp3V1Tag read;
    if (!read.ParseRecord(record))
        return;
    const TagTexts &texts = read.Texts;
    Check(texts[TitleSlot].bytes.size() == 30 && texts[YearSlot].bytes.size() == 4
        && texts[CommentSlot].bytes.size() == 30);
    Mp3V1Tag again;
    Check(again.ParseRecord(read.RecordBytes()));
    for (const FrameSlot slot : { TitleSlot, ArtistSlot, AlbumSlot })
        Check(again.Texts[slot] == CutAtNul(texts[slot], 30));
    Check(again.Texts[YearSlot] == CutAtNul(texts[YearSlot], 4));
    Check(again.Texts[GenreSlot] == texts[GenreSlot]);
    Check(
        again.Texts[CommentSlot].bytes.substr(0, 29) == CutAtNul(texts[CommentSlot], 28).bytes.substr(0, 29));
    Check(again.Texts[TrackSlot] == texts[TrackSlot]);
}

// An empty text writes no frame, so the encoding it had is not kept; compare it as Latin1.
TagTexts WithoutEncodingOfEmptyTexts(TagTexts texts)
{
    for (FrameText &text : texts) {
        if (text.bytes.empty())
            text.encoding = TextEncoding::Latin1;
    }
    return texts;
}

void CheckId3v2RoundTrip(const TID3v2 &read)
{
    TID3v2 again;
    const std::vector<std::uint8_t> tag = read.TagBytes();
    Check(!tag.empty());
    Check(again.ReadFromBytes(tag) && again.Exists && again.Version == 3);
    // Reading trims both ends; a genre that had a blank after its "(n)" loses it the second time.
    TagTexts expected = read.Texts;
    expected[GenreSlot] = ParseGenre(expected[GenreSlot]);
    Check(again.Texts == WithoutEncodingOfEmptyTexts(expected));
}

// Whether the size count may read less than it needs: unsynchronised ID3v2.4 frames longer than
// it reads.
bool SizeMayBeApproximate(Id3v2Source &source)
{
    if (source.header().MajorVersion != 4)
        return false;
    for (const FrameRef &frame : source.frames()) {
        if ((source.header().Unsynchronised() || (frame.flags & 0x0002) != 0) && frame.size > 128 * 1024)
            return true;
    }
    return false;
}

void CheckWholeTag(std::span<const std::uint8_t> file, const TID3v2 &texts)
{
    Id3v2Source source(file);
    const std::vector<std::uint8_t> tag = WholeTagBytes(source);
    Check(tag.empty() == !source.exists());
    if (tag.empty())
        return;
    if (!SizeMayBeApproximate(source))
        Check(WholeTagSize(source) == static_cast<std::int64_t>(tag.size()));

    // The converted tag is an ID3v2.3 tag that converts to itself: every frame is kept.
    Check(tag[3] == 3 && tag[5] == 0);
    Check(WholeTagBytes(tag) == tag);
    // The seven texts read from it are the ones read from the source.
    TID3v2 again;
    Check(again.ReadFromBytes(tag));
    Check(again.Texts == texts.Texts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);

    TID3v2 id3v2;
    const bool headerRead = id3v2.ReadFromBytes(file);
    Check(headerRead == (size >= 10));
    Check(id3v2.Exists == (size >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3'));
    if (id3v2.Exists) {
        CheckId3v2RoundTrip(id3v2);
        CheckWholeTag(file, id3v2);
    }

    if (size >= Mp3V1Tag::RecordSize)
        CheckId3v1RoundTrip(file.last<Mp3V1Tag::RecordSize>());
    return 0;
}
