/*
 * Checks TID3v2 against tags built with the TagBytes helpers. ReadFromFile parses a file's header
 * and frames into Exists, Version, Size and seven text slots, and TagBytes turns the slots back
 * into tag bytes. SaveToFile and RemoveFromFile rewrite the file through a temporary copy whose
 * name adds "~" to the file's path. Read cases cover versions 2, 3 and 4, trimming, track and
 * genre parsing, comment descriptions, UTF-16 and where the frame scan stops. Rewrite cases check
 * what follows the new tag, the result's permissions and the temporary name; failure cases expect
 * the original unchanged.
 */
#include "TID3v2.h"
#include "FileGuards.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;

// COMM frame body: encoding byte 0, the language "eng", then the description, a NUL and the text,
// passed in one string; "\0Nice" means an empty description with the text "Nice".
Bytes CommentData(std::string_view descriptionAndText)
{
    return TextBytes(std::string_view("\0eng", 4)) + TextBytes(descriptionAndText);
}

// Expected state after one read. The defaults are Exists true, Version 3 and empty texts; Size is
// compared only when set, and the track is a number compared as its decimal text.
struct ReadCase
{
    const char *name;
    Bytes file;
    bool exists = true;
    std::uint8_t version = 3;
    std::optional<std::int32_t> size {}; // checked when given
    FrameText title {}, artist {}, album {};
    std::uint8_t track = 0;
    FrameText year {}, genre {}, comment {};
};

void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadFromFileTest : public testing::TestWithParam<ReadCase>
{
protected:
    TempDir dir;
};

// The frame scan ends at padding, at a lower-case identifier, at a size with its top bit set, or
// at the tag's declared end. With a declared size of 13, the 10-byte TIT2 header, its encoding
// byte and "Ti" fit. With 22, the whole 16-byte TIT2 frame fits, but only 6 bytes of the next
// frame's header do, so that frame is not read.
TEST_P(ReadFromFileTest, ReadsTheSevenFrames)
{
    const ReadCase &c = GetParam();
    WriteBytes(dir / "song.mp3", c.file);
    TID3v2 tag;
    // A stale title shows that ReadFromFile replaces every slot, not only those it finds frames
    // for.
    tag.Texts[TitleSlot] = Latin1("left over from before");
    // A readable file gives true even without a tag, as in NoTag.
    ASSERT_TRUE(tag.ReadFromFile(dir / "song.mp3"));
    EXPECT_EQ(tag.Exists, c.exists);
    EXPECT_EQ(tag.Version, c.version);
    if (c.size) {
        EXPECT_EQ(tag.Size, *c.size);
    }
    EXPECT_EQ(tag.Texts[TitleSlot], c.title);
    EXPECT_EQ(tag.Texts[ArtistSlot], c.artist);
    EXPECT_EQ(tag.Texts[AlbumSlot], c.album);
    // TrackSlot always holds a number, so a missing TRCK frame reads as "0".
    EXPECT_EQ(tag.Texts[TrackSlot], Latin1(std::to_string(c.track)));
    EXPECT_EQ(tag.Texts[YearSlot], c.year);
    EXPECT_EQ(tag.Texts[GenreSlot], c.genre);
    EXPECT_EQ(tag.Texts[CommentSlot], c.comment);
}

// The seven frames in the order TagBytes writes them; the AllInFrameOrder case depends on that
// order.
const Bytes AllSeven = Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist"))
    + Frame("TALB", Latin1Data("Album")) + Frame("TRCK", Latin1Data("7")) + Frame("TYER", Latin1Data("2004"))
    + Frame("TCON", Latin1Data("Rock")) + Frame("COMM", CommentData(std::string_view("\0Nice", 5)));

// Size is the 10-byte header, the frame bytes and the 20 padding bytes from Tag's second argument;
// without a tag, Version and Size are 0. A declared size past the file's end gives Size 0, though
// the frames inside the file are read. Texts of any length are read whole and trimmed at both
// ends, while inner NULs stay. A track keeps the number before any slash and is held in a byte, so
// 300 reads as 44. A genre loses its "(n)" reference, and a comment with a description keeps
// description, NUL and text together.
INSTANTIATE_TEST_SUITE_P(Tags, ReadFromFileTest,
    testing::Values(ReadCase { .name = "AllSevenFrames",
                        .file = Tag(AllSeven, 20) + Audio,
                        .size = static_cast<std::int32_t>(10 + AllSeven.size() + 20),
                        .title = Latin1("Title"),
                        .artist = Latin1("Artist"),
                        .album = Latin1("Album"),
                        .track = 7,
                        .year = Latin1("2004"),
                        .genre = Latin1("Rock"),
                        .comment = Latin1("Nice") },
        ReadCase { .name = "WholeFileIsTag",
            .file = Tag(AllSeven),
            .title = Latin1("Title"),
            .artist = Latin1("Artist"),
            .album = Latin1("Album"),
            .track = 7,
            .year = Latin1("2004"),
            .genre = Latin1("Rock"),
            .comment = Latin1("Nice") },
        ReadCase { .name = "NoTag", .file = Audio, .exists = false, .version = 0, .size = 0 },
        // ID3v2.4 and 2.2 frames are read as their ID3v2.3 counterparts.
        ReadCase { .name = "Version4",
            .file = Tag(Frame24("TIT2", Latin1Data("Title")) + Frame24("TDRC", Latin1Data("2004-05-06"))
                            + Frame24("TRCK", Latin1Data("7/9"))
                            + Frame24("COMM", CommentData(std::string_view("\0Nice", 5))),
                        0, 4)
                + Audio,
            .version = 4,
            .title = Latin1("Title"),
            .track = 7,
            .year = Latin1("2004"),
            .comment = Latin1("Nice") },
        ReadCase { .name = "Version2",
            .file = Tag(Frame22("TT2", Latin1Data("Title")) + Frame22("TP1", Latin1Data("Artist"))
                            + Frame22("TAL", Latin1Data("Album")) + Frame22("TRK", Latin1Data("3/11"))
                            + Frame22("TYE", Latin1Data("1999")) + Frame22("TCO", Latin1Data("(17)Rock"))
                            + Frame22("COM", CommentData(std::string_view("\0Nice", 5))),
                        20, 2)
                + Audio,
            .version = 2,
            .title = Latin1("Title"),
            .artist = Latin1("Artist"),
            .album = Latin1("Album"),
            .track = 3,
            .year = Latin1("1999"),
            .genre = Latin1("Rock"),
            .comment = Latin1("Nice") },
        ReadCase { .name = "Version5PresentButUnread", .file = Tag(AllSeven, 0, 5) + Audio, .version = 5 },
        // What lies inside the file is read; the tag is still declared larger than the file.
        ReadCase { .name = "DeclaredSizeBeyondFile",
            .file = Id3Header(1000) + Frame("TIT2", Latin1Data("Title")) + Audio,
            .size = 0,
            .title = Latin1("Title") },
        // A frame running past the end of such a file is not read.
        ReadCase { .name = "FrameCutByTheEndOfTheFile",
            .file = Id3Header(1000) + Frame("TIT2", Latin1Data("Title"))
                + FrameWithSize("TPE1", 500, Latin1Data("Art")),
            .size = 0,
            .title = Latin1("Title") },
        // A frame's text is read whole, however long (not only the remainder of its size by 250).
        ReadCase { .name = "DataSize250",
            .file = Tag(Frame("TIT2", Latin1Data(std::string(249, 'a')))) + Audio,
            .title = Latin1(std::string(249, 'a')) },
        ReadCase { .name = "DataSize251",
            .file = Tag(Frame("TIT2", Latin1Data(std::string(250, 'b')))) + Audio,
            .title = Latin1(std::string(250, 'b')) },
        ReadCase { .name = "DataSize20",
            .file = Tag(Frame("TIT2", Latin1Data(std::string(19, 'c')))) + Audio,
            .title = Latin1(std::string(19, 'c')) },
        ReadCase { .name = "DataSize5000",
            .file = Tag(Frame("TPE1", Latin1Data(std::string(4999, 'd')))) + Audio,
            .artist = Latin1(std::string(4999, 'd')) },
        ReadCase { .name = "TrimmedBothSides",
            .file = Tag(Frame("TALB", TextBytes(std::string_view("\0 \x01 Al\0bum \0\0", 13)))),
            .album = Latin1(std::string_view("Al\0bum", 6)) },
        ReadCase { .name = "TrackSlashTotal", .file = Tag(Frame("TRCK", Latin1Data("3/12"))), .track = 3 },
        ReadCase { .name = "TrackNotANumber", .file = Tag(Frame("TRCK", Latin1Data("abc"))), .track = 0 },
        ReadCase { .name = "Track300", .file = Tag(Frame("TRCK", Latin1Data("300"))), .track = 44 },
        ReadCase { .name = "GenreReferenceAndName",
            .file = Tag(Frame("TCON", Latin1Data("(17)Rock"))),
            .genre = Latin1("Rock") },
        ReadCase { .name = "GenreReferenceOnly",
            .file = Tag(Frame("TCON", Latin1Data("(17)"))),
            .genre = Latin1("") },
        ReadCase { .name = "CommentWithoutDescription",
            .file = Tag(Frame("COMM", CommentData(std::string_view("\0Nice tune", 10)))),
            .comment = Latin1("Nice tune") },
        ReadCase { .name = "CommentWithDescription",
            .file = Tag(Frame("COMM", CommentData(std::string_view("desc\0Nice tune", 14)))),
            .comment = Latin1(std::string_view("desc\0Nice tune", 14)) },
        ReadCase { .name = "LaterFrameReplacesEarlier",
            .file = Tag(Frame("TIT2", Latin1Data("first")) + Frame("TIT2", Latin1Data("second"))),
            .title = Latin1("second") },
        ReadCase { .name = "OtherFramesSkipped",
            .file = Tag(Frame("TXXX", Latin1Data("x")) + Frame("APIC", Fill(3000, 0xD8))
                + Frame("TPE1", Latin1Data("Artist"))),
            .artist = Latin1("Artist") },
        // The scan stops at padding: a frame after zero bytes inside the tag is not read.
        ReadCase { .name = "PaddingEndsScan",
            .file = Tag(Frame("TIT2", Latin1Data("Title")) + Fill(4) + Frame("TPE1", Latin1Data("Artist"))),
            .title = Latin1("Title") },
        ReadCase { .name = "LowerCaseIdentifierEndsScan",
            .file = Tag(Frame("tit2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist"))) },
        // A size with its top bit set ends the scan; that frame is not kept, nor anything after it.
        ReadCase { .name = "NegativeFrameSizeEndsScan",
            .file
            = Tag(Frame("TIT2", Latin1Data("first")) + FrameWithSize("TIT2", 0x80000005, Latin1Data("next"))
                + Frame("TPE1", Latin1Data("Artist"))),
            .title = Latin1("first") },
        ReadCase { .name = "NegativeSizeOfAnotherFrame",
            .file = Tag(FrameWithSize("TXXX", 0xFFFFFFF6, Fill(4)) + Frame("TPE1", Latin1Data("Artist"))) },
        // A frame running past the declared end of the tag is read up to that end, and the scan
        // stops there: the next frame, past the end, is not read.
        ReadCase { .name = "FramePastTagEndIsCut",
            .file
            = Id3Header(10 + 3) + Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist")),
            .title = Latin1("Ti") },
        ReadCase { .name = "FrameHeaderAcrossTagEnd",
            .file
            = Id3Header(16 + 6) + Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist")),
            .title = Latin1("Title") },
        ReadCase { .name = "GbkBytesKept",
            .file = Tag(Frame("TIT2", Latin1Data("\xBD\xC7\xC2\xE4\xD6\xAE\xB8\xE8"))),
            .title = Latin1("\xBD\xC7\xC2\xE4\xD6\xAE\xB8\xE8") },
        ReadCase { .name = "Utf16LittleEndian",
            .file = Tag(Frame("TIT2", Utf16Data(std::u16string_view(u"\u4E2D\u6587 \0", 4)))),
            .title = Utf16(u"\u4E2D\u6587") },
        ReadCase { .name = "Utf16BigEndian",
            .file = Tag(Frame("TPE1", Utf16Data(u" The B52s", true))),
            .artist = Utf16(u"The B52s", true) },
        ReadCase { .name = "Utf16TrackAndGenre",
            .file = Tag(Frame("TRCK", Utf16Data(u"01/12")) + Frame("TCON", Utf16Data(u"(3)Dance"))),
            .track = 1,
            .genre = Utf16(u"Dance") },
        ReadCase { .name = "Utf16CommentWithDescription",
            .file = Tag(Frame("COMM",
                Bytes { 1, 'X', 'X', 'X' } + Utf16Bytes(u"Songs") + Bytes { 0, 0 }
                    + Utf16Bytes(u"Einst\u00FCrzende"))),
            .comment
            = FrameText { AsString(Utf16Bytes(u"Songs") + Bytes { 0, 0 } + Utf16Bytes(u"Einst\u00FCrzende")),
                TextEncoding::Utf16 } }),
    [](const auto &info) { return std::string(info.param.name); });

// A missing file, a folder, or 4 bytes (shorter than the 10-byte header) all give false, leave
// Exists false and empty the stale title.
TEST(ReadFromFileFailureTest, MissingShortOrNoFileGivesFalse)
{
    TempDir dir;
    // "ID3" and a version byte, with no flags or size.
    WriteBytes(dir / "short.mp3", TextBytes("ID3\x03"));
    fs::create_directory(dir / "folder.mp3");
    for (const char *name : { "missing.mp3", "short.mp3", "folder.mp3" }) {
        SCOPED_TRACE(name);
        TID3v2 tag;
        tag.Texts[TitleSlot] = Latin1("left over");
        EXPECT_FALSE(tag.ReadFromFile(dir / name));
        EXPECT_FALSE(tag.Exists);
        EXPECT_EQ(tag.Texts[TitleSlot], Latin1(""));
    }
}

// A setter applied to a fresh tag, and the exact bytes TagBytes must then return.
struct TagBytesCase
{
    const char *name;
    std::function<void(TID3v2 &)> set;
    Bytes tag;
};

void PrintTo(const TagBytesCase &c, std::ostream *os)
{
    *os << c.name;
}

class TagBytesTest : public testing::TestWithParam<TagBytesCase>
{
};

TEST_P(TagBytesTest, WritesTheFramesOfTheTexts)
{
    TID3v2 tag;
    GetParam().set(tag);
    // TagBytes only builds bytes; no file is involved.
    EXPECT_EQ(tag.TagBytes(), GetParam().tag);
}

// "Nothing" is the bare header: "ID3", version 3, revision 0, no flags, size 0. In "TitleAbc" the
// tag size 0x0E = 14 is the 10-byte frame header plus 4 data bytes, and the frame size 4 is the
// encoding byte plus "abc". A track of "0" or an all-blank text writes no frame. Blanks, control
// bytes and NULs are trimmed from the right only, so "  a\0b \x01\0" becomes "  a\0b". UTF-16
// texts keep their encoding and byte order.
INSTANTIATE_TEST_SUITE_P(Texts, TagBytesTest,
    testing::Values(TagBytesCase { "Nothing", [](TID3v2 &) {},
                        { 0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } },
        TagBytesCase { "TitleAbc", [](TID3v2 &t) { t.Texts[TitleSlot] = Latin1("abc"); },
            { 0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x54, 0x49, 0x54, 0x32, 0x00, 0x00,
                0x00, 0x04, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63 } },
        TagBytesCase {
            "TrackZeroWritesNoFrame", [](TID3v2 &t) { t.Texts[TrackSlot] = Latin1("0"); }, Tag({}) },
        TagBytesCase { "TrackSeven", [](TID3v2 &t) { t.Texts[TrackSlot] = Latin1("7"); },
            Tag(Frame("TRCK", Latin1Data("7"))) },
        TagBytesCase { "Track255", [](TID3v2 &t) { t.Texts[TrackSlot] = Latin1("255"); },
            Tag(Frame("TRCK", Latin1Data("255"))) },
        TagBytesCase { "SettersTrimTheRight",
            [](TID3v2 &t) { t.Texts[TitleSlot] = Latin1(std::string_view("  a\0b \x01\0", 8)); },
            Tag(Frame("TIT2", Latin1Data(std::string_view("  a\0b", 5)))) },
        TagBytesCase {
            "BlankTextWritesNoFrame", [](TID3v2 &t) { t.Texts[ArtistSlot] = Latin1(" \t "); }, Tag({}) },
        TagBytesCase { "GenreAsText", [](TID3v2 &t) { t.Texts[GenreSlot] = Latin1("Rock"); },
            Tag(Frame("TCON", Latin1Data("Rock"))) },
        TagBytesCase { "Comment", [](TID3v2 &t) { t.Texts[CommentSlot] = Latin1("Nice"); },
            Tag(Frame("COMM", CommentData(std::string_view("\0Nice", 5)))) },
        TagBytesCase { "AllInFrameOrder",
            [](TID3v2 &t) {
                t.Texts[CommentSlot] = Latin1("Nice");
                t.Texts[GenreSlot] = Latin1("Rock");
                t.Texts[YearSlot] = Latin1("2004");
                t.Texts[TrackSlot] = Latin1("7");
                t.Texts[AlbumSlot] = Latin1("Album");
                t.Texts[ArtistSlot] = Latin1("Artist");
                t.Texts[TitleSlot] = Latin1("Title");
            },
            Tag(AllSeven) },
        TagBytesCase { "Utf16Texts",
            [](TID3v2 &t) {
                t.Texts[TitleSlot]
                    = FrameText { AsString(Utf16Bytes(std::u16string_view(u"\u4E2D\u6587 \0", 4))),
                          TextEncoding::Utf16 };
                t.Texts[ArtistSlot] = FrameText { AsString(Utf16Bytes(u"B52s", true)), TextEncoding::Utf16 };
            },
            Tag(Frame("TIT2", Utf16Data(u"\u4E2D\u6587")) + Frame("TPE1", Utf16Data(u"B52s", true))) },
        // The empty description of a UTF-16 comment gets its own byte-order mark.
        TagBytesCase { "Utf16Comment",
            [](TID3v2 &t) {
                t.Texts[CommentSlot] = FrameText { AsString(Utf16Bytes(u"hi")), TextEncoding::Utf16 };
            },
            Tag(Frame("COMM", Bytes { 1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0 } + Utf16Bytes(u"hi"))) }),
    [](const auto &info) { return std::string(info.param.name); });

// The size is stored in 7-bit groups: 20000 = 156·128 + 32 and 156 = 1·128 + 28, so header bytes 6
// to 9 read 0x00, 0x01, 0x1C, 0x20.
TEST(TagBytesSizeTest, FrameTotalIsASynchsafeNumber)
{
    // 20,000 bytes of frames: one frame header (10), the encoding byte and 19,989 text bytes.
    TID3v2 tag;
    tag.Texts[TitleSlot] = Latin1(std::string(19989, 'x'));
    const std::vector<std::uint8_t> bytes = tag.TagBytes();
    // 10 header bytes plus 20,000 frame bytes.
    ASSERT_EQ(bytes.size(), 20010u);
    EXPECT_EQ(Bytes(bytes.begin() + 6, bytes.begin() + 10), (Bytes { 0x00, 0x01, 0x1C, 0x20 }));
}

// Each test gets its own folder; temp is the name the rewrite uses beside the file, and abcTag
// holds the exact tag that abc must write.
class RewriteTest : public testing::Test
{
protected:
    TempDir dir;
    fs::path file = dir / "song.mp3";
    fs::path temp = dir / "song.mp3~";
    // A tag holding only the title "abc", built anew for each test.
    TID3v2 abc = [] {
        TID3v2 tag;
        tag.Texts[TitleSlot] = Latin1("abc");
        return tag;
    }();
    Bytes abcTag = Tag(Frame("TIT2", Latin1Data("abc")));
};

// An untagged file is kept whole behind the new tag, and no temporary file remains afterwards.
TEST_F(RewriteTest, SaveKeepsAFileWithoutTagWholeAfterTheNewTag)
{
    WriteBytes(file, Audio);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + Audio);
    EXPECT_FALSE(fs::exists(temp));
}

// The old tag is cut off by its declared size, its 300 padding bytes included, so only the audio
// follows the new tag.
TEST_F(RewriteTest, SaveReplacesTheOldTagByItsDeclaredSize)
{
    WriteBytes(file, Tag(AllSeven, 300) + Audio);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + Audio);
}

// A declared size of 5000 lies past the file's end, so nothing is cut: the whole old file, old
// header included, follows the new tag.
TEST_F(RewriteTest, SaveKeepsAnOldTagDeclaredBeyondTheFile)
{
    const Bytes old = Id3Header(5000) + Frame("TIT2", Latin1Data("old")) + Audio;
    WriteBytes(file, old);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + old);
}

// When the old tag took up the whole file, only the new tag remains.
TEST_F(RewriteTest, SaveOnAFileThatIsAllTagLeavesTheNewTagAlone)
{
    WriteBytes(file, Tag(AllSeven));
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag);
}

// The tag and its 30 padding bytes are cut, and no temporary file is left behind.
TEST_F(RewriteTest, RemoveDropsTheTag)
{
    WriteBytes(file, Tag(AllSeven, 30) + Audio);
    ASSERT_TRUE(TID3v2().RemoveFromFile(file));
    EXPECT_EQ(ReadBytes(file), Audio);
    EXPECT_FALSE(fs::exists(temp));
}

// A file that was all tag stays as an empty file and is not deleted.
TEST_F(RewriteTest, RemoveFromAFileThatIsAllTagLeavesItEmpty)
{
    WriteBytes(file, Tag(AllSeven));
    ASSERT_TRUE(TID3v2().RemoveFromFile(file));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

// A read-only result is made writable for its owner and rewritten; other permission bits stay.
TEST_F(RewriteTest, ReadOnlyFileIsMadeWritableForItsOwner)
{
    WriteBytes(file, Audio);
    // Read bits only, with no write bit for the owner.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + Audio);
    // owner_write is added, and the other bits are as they were before the save.
    EXPECT_EQ(fs::status(file).permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A set of permission bits chosen by the test comes back unchanged on the rewritten file.
TEST_F(RewriteTest, PermissionsCarryOverToTheNewFile)
{
    WriteBytes(file, Audio);
    const fs::perms perms
        = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(file, perms);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(fs::status(file).permissions(), perms);
}

// A stale file under the temporary name is replaced and then removed, and none of its 100,000
// bytes end up in the result.
TEST_F(RewriteTest, FileLeftUnderTheTemporaryNameGivesWay)
{
    WriteBytes(file, Audio);
    WriteBytes(temp, Fill(100000, 0x33));
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + Audio);
    EXPECT_FALSE(fs::exists(temp));
}

// A symbolic link under the temporary name must not lead the write into the file it points to.
TEST_F(RewriteTest, LinkUnderTheTemporaryNameIsNotFollowed)
{
    WriteBytes(file, Audio);
    WriteBytes(dir / "other.mp3", TextBytes("precious"));
    // The link under the temporary name points at other.mp3, whose bytes must not change.
    fs::create_symlink(dir / "other.mp3", temp);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + Audio);
    EXPECT_EQ(ReadBytes(dir / "other.mp3"), TextBytes("precious"));
    // symlink_status looks at the link itself, so a link left in place fails the check even though
    // its target still exists.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
}

// The old tag in front is replaced, and all 300,000 audio bytes must follow the new tag in order.
TEST_F(RewriteTest, LargeFileIsCopiedWhole)
{
    Bytes audio;
    // The low byte of i * 7 + i / 256 changes from byte to byte and its pattern shifts every 256
    // bytes, so a dropped or repeated block changes the result.
    for (std::size_t i = 0; i < 300000; ++i)
        audio.push_back(static_cast<std::uint8_t>(i * 7 + i / 256));
    WriteBytes(file, Tag(AllSeven) + audio);
    ASSERT_TRUE(abc.SaveToFile(file));
    EXPECT_EQ(ReadBytes(file), abcTag + audio);
}

struct RewriteFailureCase
{
    const char *name;
    // Chooses which of the two rewriting calls the case makes.
    bool remove; // RemoveFromFile rather than SaveToFile
    // Prepares song.mp3 and returns what must stay alive during the rewrite.
    std::function<std::shared_ptr<void>(const fs::path &file)> prepare;
};

void PrintTo(const RewriteFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class RewriteFailureTest : public testing::TestWithParam<RewriteFailureCase>
{
};

// On every failure the original stays as it was and no temporary file is left behind.
TEST_P(RewriteFailureTest, ReturnsFalseAndKeepsTheOriginal)
{
    TempDir dir;
    const fs::path file = dir / "song.mp3";
    const fs::path temp = dir / "song.mp3~";
    // The lambda's scope releases the guard before the temporary name is checked, so a HeldLock or
    // FileSizeLimit no longer applies to those checks.
    const bool tempWasFolder = [&] {
        const std::shared_ptr<void> condition = GetParam().prepare(file);
        const bool isFile = fs::is_regular_file(file);
        // A missing file or a folder has no bytes to compare.
        const Bytes before = isFile ? ReadBytes(file) : Bytes {};
        TID3v2 tag;
        tag.Texts[TitleSlot] = Latin1("abc");
        const bool done = GetParam().remove ? tag.RemoveFromFile(file) : tag.SaveToFile(file);
        EXPECT_FALSE(done);
        if (isFile) {
            EXPECT_EQ(ReadBytes(file), before);
        }
        // A folder under the temporary name was made by the case itself and must keep its
        // contents.
        return fs::is_directory(temp);
    }();
    if (tempWasFolder) {
        EXPECT_TRUE(fs::exists(temp / "keep.txt")) << "a folder under the temporary name must stay untouched";
    } else {
        // In every other case, no file or link may remain under that name.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
    }
}

// A full tag followed by audio, used for the locked-file case.
const Bytes TaggedSong = Tag(AllSeven) + Audio;

// Beyond the conditions named in the comments, a file shorter than the 10-byte header cannot be
// saved, and RemoveFromFile on a file with no tag gives false.
INSTANTIATE_TEST_SUITE_P(Conditions, RewriteFailureTest,
    testing::Values(
        RewriteFailureCase { "MissingFile", false, [](const fs::path &) { return std::shared_ptr<void>(); } },
        RewriteFailureCase { "FileShorterThanHeader", false,
            [](const fs::path &file) {
                WriteBytes(file, TextBytes("ID3\x03"));
                return std::shared_ptr<void>();
            } },
        RewriteFailureCase { "FolderInPlaceOfFile", false,
            [](const fs::path &file) {
                fs::create_directory(file);
                return std::shared_ptr<void>();
            } },
        RewriteFailureCase { "RemoveWithoutTag", true,
            [](const fs::path &file) {
                WriteBytes(file, Audio);
                return std::shared_ptr<void>();
            } },
        RewriteFailureCase { "LockedByAnotherProgram", false,
            [](const fs::path &file) {
                WriteBytes(file, TaggedSong);
                return std::shared_ptr<void>(std::make_shared<HeldLock>(file));
            } },
        // The temporary file cannot be created, even by root.
        RewriteFailureCase { "TemporaryNameIsAFolder", false,
            [](const fs::path &file) {
                WriteBytes(file, TaggedSong);
                // The temporary name is the file's path with "~" appended.
                fs::path temp = file;
                temp += "~";
                fs::create_directory(temp);
                // A file inside the folder shows whether the folder was emptied or replaced.
                WriteBytes(temp / "keep.txt", TextBytes("keep"));
                return std::shared_ptr<void>();
            } },
        // The disk fills up halfway through the copy.
        RewriteFailureCase { "CopyStopsHalfway", false,
            [](const fs::path &file) {
                WriteBytes(file, Tag(AllSeven) + Fill(200000, 0x55));
                // A 100,000-byte limit against a file of over 200,000 bytes, so the copy cannot
                // finish; the remove case below uses the same limit.
                return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(100000));
            } },
        RewriteFailureCase { "RemoveCopyStopsHalfway", true,
            [](const fs::path &file) {
                WriteBytes(file, Tag(AllSeven) + Fill(200000, 0x55));
                return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(100000));
            } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
