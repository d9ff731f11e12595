/*
 * Checks how Mp3V1Tag handles the 128-byte ID3v1 record at the end of a file. Each test sets
 * FileName (and Texts for writes), calls ReadTag or WriteTag, and compares Texts or the file's
 * bytes with expectations built by Padded, Record and V11Comment. Read cases pin down which
 * records are found and how each field becomes text. Write cases pin down how texts, year, genre
 * and track are packed into the record appended after the audio. Failure cases make the file
 * missing, a folder, read-only, locked or size-limited, and expect false with the file untouched.
 */
#include "Mp3V1Tag.h"
#include "FileGuards.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// `text` and zero bytes after it, `width` bytes in all.
std::string Padded(std::string_view text, std::size_t width)
{
    // substr cuts text longer than the field, so 35 'T's padded to width 30 keep only 30.
    std::string field(text.substr(0, width));
    // Short text is filled with NUL bytes: Padded("abc", 5) gives "abc\0\0".
    field.resize(width, '\0');
    return field;
}

// A 128-byte ID3v1 record; `comment` covers bytes 97-126, the ID3v1.1 zero and track bytes included.
Bytes Record(std::string_view title, std::string_view artist, std::string_view album, std::string_view year,
    std::string_view comment, std::uint8_t genre, std::string_view marker = "TAG")
{
    // 3 marker bytes, three 30-byte fields, 4 year bytes, 30 comment bytes and 1 genre byte make
    // 128, as long as the marker has three bytes; passing "tag" builds an otherwise valid record
    // that must not be recognised.
    return TextBytes(marker) + TextBytes(Padded(title, 30)) + TextBytes(Padded(artist, 30))
        + TextBytes(Padded(album, 30)) + TextBytes(Padded(year, 4)) + TextBytes(Padded(comment, 30))
        + Bytes { genre };
}

// The 30 comment bytes of an ID3v1.1 record: 28 bytes of text, a zero byte, the track.
std::string V11Comment(std::string_view text, std::uint8_t track)
{
    // Padding to 29 and adding the track gives 30 bytes; byte 29 stays zero only when the text has
    // at most 28 bytes, which every caller keeps to.
    return Padded(text, 29) + static_cast<char>(track);
}

// Expected outcome of one read: found is ReadTag's result, and the strings are compared only when
// found is true, so not-found cases leave them empty.
struct ReadCase
{
    const char *name;
    Bytes file;
    bool found = true;
    std::string title {}, artist {}, album {}, year {}, genre {}, comment {}, track {};
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadTagTest : public testing::TestWithParam<ReadCase>
{
protected:
    // A fresh temporary folder per test, so every case writes its own song.mp3.
    TempDir dir;
};

TEST_P(ReadTagTest, FillsTheTextsFromTheLastRecord)
{
    const ReadCase &c = GetParam();
    WriteBytes(dir / "song.mp3", c.file);
    Mp3V1Tag tag;
    tag.FileName = dir / "song.mp3";
    // ASSERT ends the test on a wrong result, so Texts are compared only when both sides agree
    // that a record was there.
    ASSERT_EQ(tag.ReadTag(), c.found);
    if (!c.found)
        return;
    // Latin1Texts takes title, artist, album, year, genre, comment and track in that order; the
    // genre is expected as its name and the track as decimal text.
    EXPECT_EQ(tag.Texts, Latin1Texts(c.title, c.artist, c.album, c.year, c.genre, c.comment, c.track));
}

// The record must be the last 128 bytes and start with upper-case "TAG"; audio may come before it
// but not after. Fields keep their full width, NULs and blanks included. Year bytes that are not
// digits come back as NUL, genres 148 and 255 give an empty name, and the track is the last
// comment byte whatever byte 125 holds, with a blank there read as 0.
INSTANTIATE_TEST_SUITE_P(Records, ReadTagTest,
    testing::Values(
        ReadCase { "Id3v11", Audio + Record("Title", "Artist", "Album", "2004", V11Comment("Nice", 5), 17),
            true, Padded("Title", 30), Padded("Artist", 30), Padded("Album", 30), "2004", "Rock",
            V11Comment("Nice", 5), "5" },
        // Fixed widths: trailing blanks stay, and so do bytes after the first NUL.
        ReadCase { "FullWidthKept", Record("abc   ", std::string_view("ab\0cd", 5), "", "1999", "", 0), true,
            Padded("abc   ", 30), Padded(std::string_view("ab\0cd", 5), 30), Padded("", 30), "1999", "Blues",
            Padded("", 30), "0" },
        ReadCase { "LowerCaseMarker", Audio + Record("Title", "", "", "", "", 17, "tag"), false },
        ReadCase { "MarkerNotAtTheEnd", Record("Title", "", "", "", "", 17) + Audio, false },
        ReadCase { "FileOf127Bytes",
            [] {
                // Dropping the marker's first byte leaves a 127-byte file, one byte short of a
                // record.
                Bytes record = Record("Title", "", "", "", "", 17);
                record.erase(record.begin());
                return record;
            }(),
            false },
        ReadCase { "FileIsTheRecord", Record("T", "", "", "", "", 147), true, Padded("T", 30), Padded("", 30),
            Padded("", 30), std::string(4, '\0'), "Synthpop", Padded("", 30), "0" },
        ReadCase { "Genre148IsNone", Record("", "", "", "", "", 148), true, Padded("", 30), Padded("", 30),
            Padded("", 30), std::string(4, '\0'), "", Padded("", 30), "0" },
        ReadCase { "Genre255IsNone", Record("", "", "", "", "", 255), true, Padded("", 30), Padded("", 30),
            Padded("", 30), std::string(4, '\0'), "", Padded("", 30), "0" },
        // An ID3v1.0 comment padded with blanks ends in a blank where ID3v1.1 keeps the track.
        ReadCase { "BlankTrackByteIsZero", Record("", "", "", "", std::string(30, ' '), 12), true,
            Padded("", 30), Padded("", 30), Padded("", 30), std::string(4, '\0'), "Other",
            std::string(30, ' '), "0" },
        // Byte 125 is not looked at: an ID3v1.0 comment's last character is read as the track.
        ReadCase { "TrackWhateverByte125", Record("", "", "", "", std::string(29, 'x') + "\x05", 0), true,
            Padded("", 30), Padded("", 30), Padded("", 30), std::string(4, '\0'), "Blues",
            std::string(29, 'x') + "\x05", "5" },
        ReadCase { "Track255", Record("", "", "", "", V11Comment("", 255), 0), true, Padded("", 30),
            Padded("", 30), Padded("", 30), std::string(4, '\0'), "Blues", V11Comment("", 255), "255" },
        ReadCase { "YearNonDigitsBecomeNul", Record("", "", "", "19 9", "", 0), true, Padded("", 30),
            Padded("", 30), Padded("", 30),
            std::string("19\0"
                        "9",
                4),
            "Blues", Padded("", 30), "0" }),
    [](const auto &info) { return std::string(info.param.name); });

// A failed read clears only the year and track slots; the title and comment set beforehand
// survive.
TEST(ReadTagFailureTest, EmptiesYearAndTrackAndKeepsTheRest)
{
    TempDir dir;
    // A folder with an MP3 name, so the path exists but cannot be read as a file.
    std::filesystem::create_directory(dir / "folder.mp3");
    // 100 bytes cannot hold a 128-byte record.
    WriteBytes(dir / "short.mp3", Fill(100));
    for (const char *name : { "missing.mp3", "folder.mp3", "short.mp3" }) {
        SCOPED_TRACE(name);
        Mp3V1Tag tag;
        tag.FileName = dir / name;
        // Non-empty year and track values show which slots a failed read resets.
        tag.Texts = Latin1Texts("kept", "", "", "2004", "", "kept", "3");
        EXPECT_FALSE(tag.ReadTag());
        EXPECT_EQ(tag.Texts, Latin1Texts("kept", "", "", "", "", "kept", ""));
    }
}

// Texts put into the slots before writing, and the 128-byte record expected after the audio.
struct WriteCase
{
    const char *name;
    std::string title, artist, album, year, genre, comment, track;
    Bytes record;
};

void PrintTo(const WriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteTagTest : public testing::TestWithParam<WriteCase>
{
protected:
    TempDir dir;
};

TEST_P(WriteTagTest, AppendsAnId3v11Record)
{
    const WriteCase &c = GetParam();
    // Audio alone, so every byte after it comes from WriteTag.
    WriteBytes(dir / "song.mp3", Audio);
    Mp3V1Tag tag;
    tag.FileName = dir / "song.mp3";
    tag.Texts = Latin1Texts(c.title, c.artist, c.album, c.year, c.genre, c.comment, c.track);
    ASSERT_TRUE(tag.WriteTag());
    // The audio must stay whole, followed by exactly the expected record.
    EXPECT_EQ(ReadBytes(dir / "song.mp3"), Audio + c.record);
}

// An empty genre, or one not matching a table name exactly and case-sensitively, writes 255. The
// year keeps up to four leading digits. A track's non-digit characters count as zero, so "1x"
// writes 10 and "3/12" becomes 3012; any track above 255 writes a zero byte.
INSTANTIATE_TEST_SUITE_P(Texts, WriteTagTest,
    testing::Values(WriteCase { "AllFields", "Title", "Artist", "Album", "2005", "Rock", "Nice", "7",
                        Record("Title", "Artist", "Album", "2005", V11Comment("Nice", 7), 17) },
        WriteCase { "NothingSet", "", "", "", "", "", "", "", Record("", "", "", "", "", 255) },
        // Texts end at their first NUL and are cut to their field; the comment keeps 28 bytes.
        WriteCase { "TextsCut", std::string(35, 'T'), std::string("ab\0cd", 5), std::string(30, 'A'), "", "",
            std::string(30, 'C'), "",
            Record(std::string(30, 'T'), "ab", std::string(30, 'A'), "", V11Comment(std::string(28, 'C'), 0),
                255) },
        WriteCase { "YearLeadingDigits", "", "", "", "19x9", "", "", "", Record("", "", "", "19", "", 255) },
        WriteCase {
            "YearWithoutLeadingDigit", "", "", "", "c1999", "", "", "", Record("", "", "", "", "", 255) },
        WriteCase {
            "YearOfFiveDigits", "", "", "", "20051", "", "", "", Record("", "", "", "2005", "", 255) },
        WriteCase { "GenreCaseCounts", "", "", "", "", "rock", "", "", Record("", "", "", "", "", 255) },
        WriteCase { "GenreSpeltAsInTheTable", "", "", "", "", "Cristian Rock", "", "",
            Record("", "", "", "", "", 141) },
        WriteCase {
            "GenreNotInTheTable", "", "", "", "", "Christian Rock", "", "", Record("", "", "", "", "", 255) },
        WriteCase { "GenreLast", "", "", "", "", "Synthpop", "", "", Record("", "", "", "", "", 147) },
        WriteCase {
            "Track255", "", "", "", "", "", "", "255", Record("", "", "", "", V11Comment("", 255), 255) },
        WriteCase {
            "Track256", "", "", "", "", "", "", "256", Record("", "", "", "", V11Comment("", 0), 255) },
        // The slash counts as "0": 3/12 reads as 3012, above 255.
        WriteCase { "TrackSlashTotal", "", "", "", "", "", "", "3/12", Record("", "", "", "", "", 255) },
        WriteCase { "TrackManyDigits", "", "", "", "", "", "", "123456789012345678901234567890",
            Record("", "", "", "", "", 255) },
        WriteCase { "TrackNonDigitsAsZero", "", "", "", "", "", "", "1x",
            Record("", "", "", "", V11Comment("", 10), 255) }),
    [](const auto &info) { return std::string(info.param.name); });

// An existing record is left in place: each WriteTag call appends another 128 bytes after whatever
// the file holds.
TEST(WriteTagAppendTest, ARecordAlreadyThereStaysAndTheFileGrowsBy128)
{
    TempDir dir;
    const Bytes old = Audio + Record("Old", "", "", "", "", 0);
    WriteBytes(dir / "song.mp3", old);
    Mp3V1Tag tag;
    tag.FileName = dir / "song.mp3";
    // Only the title is set, so the empty genre writes 255, as in the NothingSet case.
    tag.Texts[TitleSlot] = Latin1("New");
    ASSERT_TRUE(tag.WriteTag());
    // The second call finds the record the first one wrote and still appends a new one.
    ASSERT_TRUE(tag.WriteTag());
    EXPECT_EQ(ReadBytes(dir / "song.mp3"),
        old + Record("New", "", "", "", "", 255) + Record("New", "", "", "", "", 255));
}

TEST(WriteTagAppendTest, ReadThenWrittenBackKeepsTextsUpToTheirFirstNul)
{
    TempDir dir;
    // The title has bytes after a NUL, the artist has trailing blanks, and the comment fills all
    // 30 bytes with 7 last; genre 200 is no genre.
    WriteBytes(dir / "source.mp3",
        Audio
            + Record(std::string_view("abc\0junk", 8), "Artist   ", "Album", "2004",
                std::string(27, 'c') + "de" + "\x07", 200));
    // A separate target holding only audio, so the written record can be compared on its own.
    WriteBytes(dir / "result.mp3", Audio);
    Mp3V1Tag tag;
    tag.FileName = dir / "source.mp3";
    ASSERT_TRUE(tag.ReadTag());
    // Texts filled by the read are kept while FileName changes, so WriteTag writes exactly what
    // ReadTag produced.
    tag.FileName = dir / "result.mp3";
    ASSERT_TRUE(tag.WriteTag());
    // Bytes after the first NUL are dropped, trailing blanks kept, the comment cut to 28 bytes
    // and its 30th byte read back as the track; genre 200 is no genre.
    EXPECT_EQ(ReadBytes(dir / "result.mp3"),
        Audio + Record("abc", "Artist   ", "Album", "2004", V11Comment(std::string(27, 'c') + "d", 7), 255));
}

struct WriteFailureCase
{
    // Case name shown by PrintTo; prepare builds the condition at the given path.
    const char *name;
    // Prepares song.mp3 (or not) and returns what must stay alive while WriteTag runs.
    std::function<std::shared_ptr<void>(const std::filesystem::path &)> prepare;
};

void PrintTo(const WriteFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteTagFailureTest : public testing::TestWithParam<WriteFailureCase>
{
};

TEST_P(WriteTagFailureTest, ReturnsFalseAndLeavesTheFileAlone)
{
    TempDir dir;
    const std::filesystem::path file = dir / "song.mp3";
    // Kept until the end of the test so a HeldLock or FileSizeLimit stays in force during
    // WriteTag; an empty pointer means nothing needs holding.
    const std::shared_ptr<void> condition = GetParam().prepare(file);
    // A missing file or a folder has no bytes to compare; the check is then that no regular file
    // appeared.
    const bool isFile = std::filesystem::is_regular_file(file);
    const Bytes before = isFile ? ReadBytes(file) : Bytes {};

    Mp3V1Tag tag;
    tag.FileName = file;
    tag.Texts[TitleSlot] = Latin1("Title");
    const bool written = tag.WriteTag();
    EXPECT_FALSE(written);
    if (isFile) {
        EXPECT_EQ(ReadBytes(file), before);
    } else {
        // WriteTag must not create the file when it was missing or a folder.
        EXPECT_FALSE(std::filesystem::is_regular_file(file));
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, WriteTagFailureTest,
    testing::Values(WriteFailureCase { "MissingFile", [](const auto &) { return std::shared_ptr<void>(); } },
        WriteFailureCase { "Folder",
            [](const auto &file) {
                std::filesystem::create_directory(file);
                return std::shared_ptr<void>();
            } },
        // No write permission bit at all: read-only even for root.
        WriteFailureCase { "ReadOnly",
            [](const auto &file) {
                WriteBytes(file, Audio);
                std::filesystem::permissions(
                    file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
                return std::shared_ptr<void>();
            } },
        WriteFailureCase { "LockedByAnotherProgram",
            [](const auto &file) {
                WriteBytes(file, Audio);
                // The lock lasts as long as the returned pointer, which the test holds past its
                // checks.
                return std::shared_ptr<void>(std::make_shared<HeldLock>(file));
            } },
        // The disk fills up in the middle of the record.
        WriteFailureCase { "WriteStopsHalfway",
            [](const auto &file) {
                WriteBytes(file, Audio);
                // The limit leaves room for only 50 of the 128 record bytes, so the write fails
                // partway and the file must still end where the audio ends.
                return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(Audio.size() + 50));
            } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
