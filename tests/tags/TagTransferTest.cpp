/*
 * Tests that ReadTags turns a source file's tag into a TagKind and seven TagTexts, and that
 * WriteTags puts them onto a result file holding only Audio. The parameterised cases cover
 * ID3v2.2, 2.3 and 2.4 tags, ID3v1 records and files with no tag. Each case compares the bytes the
 * writer produces with a tag built by TagBytes.h. The kind ReadTags returns is what WriteTags
 * takes, so the reader decides which tag format is written. The other tests check edge cases of
 * each function alone: unreadable sources, missing or read-only results, and how track text
 * becomes a number.
 */
#include "TagTransfer.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Cuts text to `width` bytes and pads it with zero bytes; Padded("Nice", 29) is the 4 letters and
// 25 zeros.
std::string Padded(std::string_view text, std::size_t width)
{
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    return field;
}

// A 128-byte ID3v1 record; `comment` covers bytes 97-126.
Bytes Record(std::string_view title, std::string_view year, std::string_view comment, std::uint8_t genre)
{
    // The widths add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128. A comment whose byte 125 is zero
    // and byte 126 is not, like Padded("Nice", 29) + "\x05", is an ID3v1.1 comment with track 5.
    return TextBytes("TAG") + TextBytes(Padded(title, 30)) + TextBytes(Padded("Artist", 30))
        + TextBytes(Padded("Album", 30)) + TextBytes(Padded(year, 4)) + TextBytes(Padded(comment, 30))
        + Bytes { genre };
}

// COMM data: encoding byte 0 and language "eng", then the caller's description, a zero byte and
// the text; "\0Nice" is an empty description with text "Nice".
Bytes CommentData(std::string_view descriptionAndText)
{
    return TextBytes(std::string_view("\0eng", 4)) + TextBytes(descriptionAndText);
}

// Source frames with what the transfer must tidy: spaces around the title, a track with its total
// and a genre with its number in brackets.
const Bytes Latin1Frames = Frame("TIT2", Latin1Data(" Title ")) + Frame("TPE1", Latin1Data("Artist"))
    + Frame("TALB", Latin1Data("Album")) + Frame("TRCK", Latin1Data("12/15"))
    + Frame("TYER", Latin1Data("2004")) + Frame("TCON", Latin1Data("(17)Rock"))
    + Frame("COMM", CommentData(std::string_view("\0Nice", 5)));

// What the result gets from Latin1Frames: trimmed texts, the track without its total, the genre
// without its number.
const Bytes Latin1Result = Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist"))
    + Frame("TALB", Latin1Data("Album")) + Frame("TRCK", Latin1Data("12")) + Frame("TYER", Latin1Data("2004"))
    + Frame("TCON", Latin1Data("Rock")) + Frame("COMM", CommentData(std::string_view("\0Nice", 5))));

// One source file, the kind ReadTags must report for it, and the bytes WriteTags must leave in the
// result.
struct TransferCase
{
    // Used by PrintTo and by the test-name generator, so it must be a valid, unique test name.
    const char *name;
    Bytes source;
    TagKind kind;
    Bytes result; // the result file after the transfer; before it, it holds Audio alone
};

// Makes gtest show the case by name instead of dumping its byte vectors.
void PrintTo(const TransferCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransferTest : public testing::TestWithParam<TransferCase>
{
protected:
    // A fresh directory for each case, so the files of one case never reach another.
    TempDir dir;
};

TEST_P(TransferTest, ResultCarriesTheSourcesTag)
{
    const TransferCase &c = GetParam();
    WriteBytes(dir / "song.mp3", c.source);
    WriteBytes(dir / "song.lite.mp3", Audio);
    TagTexts texts;
    // The kind read here goes unchanged to WriteTags, so a source with both ID3v2 and ID3v1 gets
    // only the kind the reader chose.
    const TagKind kind = ReadTags(dir / "song.mp3", texts);
    EXPECT_EQ(kind, c.kind);
    EXPECT_TRUE(WriteTags(dir / "song.lite.mp3", kind, texts));
    EXPECT_EQ(ReadBytes(dir / "song.lite.mp3"), c.result);
    EXPECT_EQ(ReadBytes(dir / "song.mp3"), c.source) << "the source is never changed";
}

// NoTag leaves the result exactly as Audio. In TrackZero and GenreNumberOnly the text reduces to
// nothing, so no frame is written, and what remains is a 10-byte header declaring size 0.
INSTANTIATE_TEST_SUITE_P(Sources, TransferTest,
    testing::Values(TransferCase { "Id3v23", Tag(Latin1Frames) + Audio, Id3v2Tag, Latin1Result + Audio },
        // Only one kind of tag is ever written: the ID3v1 record of the source is not copied.
        TransferCase { "Id3v23AndId3v1", Tag(Latin1Frames, 100) + Audio + Record("Other", "1999", "", 1),
            Id3v2Tag, Latin1Result + Audio },
        // Frame sizes below 128 read the same synchsafe or not.
        TransferCase { "Id3v24AndId3v1", Tag(Latin1Frames, 0, 4) + Audio + Record("Other", "1999", "", 1),
            Id3v2Tag, Latin1Result + Audio },
        TransferCase { "Id3v22", Tag(Frame22("TT2", Latin1Data("Title")), 0, 2) + Audio, Id3v2Tag,
            Tag(Frame("TIT2", Latin1Data("Title"))) + Audio },
        TransferCase { "Id3v1Only",
            Audio + Record(std::string_view("Title\0junk", 10), "2004", Padded("Nice", 29) + "\x05", 17),
            Id3v1Tag, Audio + Record("Title", "2004", Padded("Nice", 29) + "\x05", 17) },
        // A blank track byte gives track 0; genre codes 148-254 give 255; the year keeps its
        // leading digits; an ID3v1.0 comment is cut to 28 bytes and its last byte read as track.
        TransferCase { "Id3v10", Audio + Record("Title", "19 9", std::string(30, 'c'), 200), Id3v1Tag,
            Audio + Record("Title", "19", Padded(std::string(28, 'c'), 29) + "c", 255) },
        TransferCase { "Id3v10BlankPadded",
            Audio + Record("Title", "2004", "Nice" + std::string(26, ' '), 12), Id3v1Tag,
            Audio + Record("Title", "2004", Padded("Nice" + std::string(24, ' '), 30), 12) },
        TransferCase { "NoTag", Audio + Audio, NoTag, Audio },
        TransferCase { "NoTrackFrame", Tag(Frame("TIT2", Latin1Data("Title"))) + Audio, Id3v2Tag,
            Tag(Frame("TIT2", Latin1Data("Title"))) + Audio },
        TransferCase {
            "TrackZero", Tag(Frame("TRCK", Latin1Data("0/9"))) + Audio, Id3v2Tag, Tag({}) + Audio },
        TransferCase {
            "GenreNumberOnly", Tag(Frame("TCON", Latin1Data("(13)"))) + Audio, Id3v2Tag, Tag({}) + Audio },
        // A comment's description stays in front of the text; the result's comment has none.
        TransferCase { "CommentDescription",
            Tag(Frame("COMM", CommentData(std::string_view("desc\0text", 9)))) + Audio, Id3v2Tag,
            Tag(Frame("COMM", CommentData(std::string_view("\0desc\0text", 10)))) + Audio },
        // Bytes of another code page in ISO-8859-1 frames pass unchanged.
        TransferCase { "GbkInLatin1", Tag(Frame("TIT2", Latin1Data("\xBD\xC7\xC2\xE4"))) + Audio, Id3v2Tag,
            Tag(Frame("TIT2", Latin1Data("\xBD\xC7\xC2\xE4"))) + Audio },
        // UTF-16 frames stay UTF-16 in their byte order; the track is written as plain digits.
        TransferCase { "Utf16Frames",
            Tag(Frame("TIT2", Utf16Data(std::u16string_view(u"\u4E2D\u6587\0", 3)))
                + Frame("TPE1", Utf16Data(u"B52s ", true)) + Frame("TRCK", Utf16Data(u"06/12"))
                + Frame("TCON", Utf16Data(u"(3)Dance")))
                + Audio,
            Id3v2Tag,
            Tag(Frame("TIT2", Utf16Data(u"\u4E2D\u6587")) + Frame("TPE1", Utf16Data(u"B52s", true))
                + Frame("TRCK", Latin1Data("6")) + Frame("TCON", Utf16Data(u"Dance")))
                + Audio },
        TransferCase { "Utf16CommentWithDescription",
            Tag(Frame("COMM",
                Bytes { 1, 'X', 'X', 'X' } + Utf16Bytes(u"Songs") + Bytes { 0, 0 }
                    + Utf16Bytes(u"\u00FCber")))
                + Audio,
            Id3v2Tag,
            Tag(Frame("COMM",
                Bytes { 1, 'e', 'n', 'g' } + Utf16Bytes(u"") + Bytes { 0, 0 } + Utf16Bytes(u"Songs")
                    + Bytes { 0, 0 } + Utf16Bytes(u"\u00FCber")))
                + Audio }),
    [](const auto &info) { return std::string(info.param.name); });

// An ID3v1 reading keeps each field at its full width with its zero padding. Genre 148 reads as
// empty text.
TEST(ReadTagsTest, Id3v1TextsKeepTheirFieldWidths)
{
    TempDir dir;
    // Byte 125 of the comment is zero and byte 126 is 0x20. The expectation keeps the space in the
    // 30-byte comment and reads the track as "0".
    WriteBytes(dir / "song.mp3", Audio + Record("Title", "2004", Padded("Nice", 29) + "\x20", 148));
    TagTexts texts;
    ASSERT_EQ(ReadTags(dir / "song.mp3", texts), Id3v1Tag);
    EXPECT_EQ(texts,
        Latin1Texts(Padded("Title", 30), Padded("Artist", 30), Padded("Album", 30), "2004", "",
            Padded("Nice", 29) + " ", "0"));
}

// Slots without a frame read as empty ISO-8859-1 text and the track as "0". The title keeps its
// UTF-16 bytes with their byte-order mark.
TEST(ReadTagsTest, Id3v2TrackWithoutFrameIsZero)
{
    TempDir dir;
    WriteBytes(dir / "song.mp3", Tag(Frame("TIT2", Utf16Data(u"x"))) + Audio);
    TagTexts texts;
    ASSERT_EQ(ReadTags(dir / "song.mp3", texts), Id3v2Tag);
    EXPECT_EQ(texts[TrackSlot], Latin1("0"));
    EXPECT_EQ(texts[TitleSlot], Utf16(u"x"));
    EXPECT_EQ(texts[ArtistSlot], Latin1(""));
}

// Texts hold values before the call to show that the reader clears them rather than leaving them.
TEST(ReadTagsTest, UnreadableSourceGivesNoTagAndEmptyTexts)
{
    TempDir dir;
    // A directory with a file name, so the name exists but cannot be read as a file.
    fs::create_directory(dir / "folder.mp3");
    for (const char *name : { "missing.mp3", "folder.mp3" }) {
        SCOPED_TRACE(name);
        TagTexts texts;
        texts[TitleSlot] = Latin1("left over");
        texts[CommentSlot] = Utf16(u"left over");
        EXPECT_EQ(ReadTags(dir / name, texts), NoTag);
        EXPECT_EQ(texts, TagTexts {});
    }
}

// Writing a tag to a missing result must fail without creating the file.
TEST(WriteTagsTest, MissingResultFailsWhenThereIsATagToWrite)
{
    TempDir dir;
    TagTexts texts;
    texts[TitleSlot] = Latin1("Title");
    EXPECT_FALSE(WriteTags(dir / "missing.mp3", Id3v1Tag, texts));
    EXPECT_FALSE(WriteTags(dir / "missing.mp3", Id3v2Tag, texts));
    // Nothing to write: the result is not even looked at.
    EXPECT_TRUE(WriteTags(dir / "missing.mp3", NoTag, texts));
    // A kind value outside the named ones is treated like NoTag here: true is returned and nothing
    // is made.
    EXPECT_TRUE(WriteTags(dir / "missing.mp3", static_cast<TagKind>(7), texts));
    EXPECT_FALSE(fs::exists(dir / "missing.mp3"));
}

// With only owner_read permission, appending the ID3v1 record fails and leaves the bytes
// untouched. Writing the ID3v2 tag still succeeds.
TEST(WriteTagsTest, ReadOnlyResultTakesAnId3v2TagButNoId3v1Record)
{
    TempDir dir;
    const fs::path result = dir / "song.lite.mp3";
    WriteBytes(result, Audio);
    fs::permissions(result, fs::perms::owner_read);
    TagTexts texts;
    texts[TitleSlot] = Latin1("Title");
    EXPECT_FALSE(WriteTags(result, Id3v1Tag, texts));
    EXPECT_EQ(ReadBytes(result), Audio);
    EXPECT_TRUE(WriteTags(result, Id3v2Tag, texts));
    EXPECT_EQ(ReadBytes(result), Tag(Frame("TIT2", Latin1Data("Title"))) + Audio);
}

// "300" gives 300 - 256 = 44. In "1x" the x counts as digit 0, giving 10. Empty text gives no
// frame. The overflowing number gives 255.
TEST(WriteTagsTest, TrackTextNonDigitsCountAsZeroAndLowEightBitsAreKept)
{
    TempDir dir;
    const fs::path result = dir / "song.lite.mp3";
    for (const auto &[track, frame] : { std::pair { "300", "44" }, std::pair { "1x", "10" },
             std::pair { "", "" }, std::pair { "99999999999999999999999", "255" } }) {
        SCOPED_TRACE(track);
        // Each round rewrites the result as Audio alone, so the tag of one round cannot carry into
        // the next.
        WriteBytes(result, Audio);
        TagTexts texts;
        texts[TrackSlot] = Latin1(track);
        ASSERT_TRUE(WriteTags(result, Id3v2Tag, texts));
        // An empty expected text means no TRCK frame at all, so the tag holds no frames.
        const Bytes frames = *frame ? Frame("TRCK", Latin1Data(frame)) : Bytes {};
        EXPECT_EQ(ReadBytes(result), Tag(frames) + Audio);
    }
}

} // namespace
