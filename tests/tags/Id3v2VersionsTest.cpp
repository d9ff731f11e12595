// The seven texts of ID3v2.2, 2.3 and 2.4 tags in their various forms, read from bytes in memory
// and from a file.
#include "TID3v2.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

namespace {

// A whole file, and the seven texts TID3v2 must read from it.
struct VersionCase
{
    const char *name;
    Bytes file;
    TagTexts texts;
};

void PrintTo(const VersionCase &c, std::ostream *os)
{
    *os << c.name;
}

class VersionTest : public testing::TestWithParam<VersionCase>
{
};

// Both read paths must give equal texts. Only the in-memory read also checks Exists, and only the
// file read checks Version.
TEST_P(VersionTest, ReadsTheSevenTexts)
{
    const VersionCase &c = GetParam();
    TID3v2 fromBytes;
    // ASSERT ends the test on a failed read, so no texts are compared after one.
    ASSERT_TRUE(fromBytes.ReadFromBytes(c.file));
    EXPECT_TRUE(fromBytes.Exists);
    EXPECT_EQ(fromBytes.Texts, c.texts);

    // The file is read piece by piece; it must read the same.
    TempDir dir;
    WriteBytes(dir / "song.mp3", c.file);
    TID3v2 fromFile;
    ASSERT_TRUE(fromFile.ReadFromFile(dir / "song.mp3"));
    EXPECT_EQ(fromFile.Texts, c.texts);
    // Byte 3 of an ID3v2 header is the major version, here 2, 3 or 4.
    EXPECT_EQ(fromFile.Version, c.file[3]);
}

// Comment data with the language eng. The caller passes the description, its NUL and the text as
// one string.
Bytes CommentData(std::string_view descriptionAndText, std::uint8_t encoding = 0)
{
    return Bytes { encoding, 'e', 'n', 'g' } + TextBytes(descriptionAndText);
}

// Encoding 3 is UTF-8. The ID3v2.3 Utf8 case shows that an ID3v2.3 tag still reads it, into
// UTF-16.
Bytes Utf8Data(std::string_view text)
{
    return Bytes { 3 } + TextBytes(text);
}

// UTF-16 stored big-endian without byte-order mark: ID3v2.4 encoding 2.
Bytes Utf16BigEndianData(std::u16string_view text)
{
    Bytes bytes = Utf16Bytes(text, true);
    // Drops the two-byte mark that Utf16Bytes writes, since encoding 2 has none.
    bytes.erase(bytes.begin(), bytes.begin() + 2);
    return Bytes { 2 } + bytes;
}

// Inserts a 0 after each 0xFF that is last or is followed by 0 or by 0xE0 and above, as a writer's
// unsynchronisation does.
Bytes Unsynchronised(const Bytes &bytes)
{
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF && (i + 1 == bytes.size() || bytes[i + 1] >= 0xE0 || bytes[i + 1] == 0))
            out.push_back(0);
    }
    return out;
}

// Latin-1 text with bytes that unsynchronisation changes.
const std::string SyncText = "\xFF\xE0 sync \xFF";

// In ID3v2.2, TRK "3/11" gives track 3 and TCO "(17)Rock" gives the name only. The PIC frame and
// the 20 padding bytes do not disturb the texts. A four-letter frame in an ID3v2.2 tag is not
// read, because ID3v2.2 frames have three-letter identifiers and 6-byte headers.
INSTANTIATE_TEST_SUITE_P(Id3v22, VersionTest,
    testing::Values(VersionCase { "SevenFrames",
                        Tag(Frame22("TT2", Latin1Data("Title")) + Frame22("TP1", Latin1Data("Artist"))
                                + Frame22("TAL", Latin1Data("Album")) + Frame22("TRK", Latin1Data("3/11"))
                                + Frame22("TYE", Latin1Data("1999")) + Frame22("TCO", Latin1Data("(17)Rock"))
                                + Frame22("COM", CommentData(std::string_view("\0Nice", 5)))
                                + Frame22("PIC", Fill(300, 0xD8)),
                            20, 2)
                            + Audio,
                        Latin1Texts("Title", "Artist", "Album", "1999", "Rock", "Nice", "3") },
        VersionCase { "Utf16", Tag(Frame22("TT2", Utf16Data(u"\u4E2D\u6587")), 0, 2),
            Id3v2Texts({ { TitleSlot, Utf16(u"\u4E2D\u6587") } }) },
        // Values separated by NUL become one, as ID3v2.3 has one value.
        VersionCase { "ValuesJoined", Tag(Frame22("TP1", Latin1Data(std::string_view("A\0B\0", 4))), 0, 2),
            Id3v2Texts({ { ArtistSlot, Latin1("A/B") } }) },
        VersionCase { "Unsynchronised",
            Tag(Unsynchronised(Frame22("TT2", Latin1Data(SyncText)) + Frame22("TP1", Latin1Data("Artist"))),
                0, 2, 0x80),
            Id3v2Texts({ { TitleSlot, Latin1(SyncText) }, { ArtistSlot, Latin1("Artist") } }) },
        // A compressed ID3v2.2 tag cannot be read at all.
        VersionCase { "Compressed", Tag(Frame22("TT2", Latin1Data("Title")), 0, 2, 0x40), Id3v2Texts({}) },
        VersionCase { "FourLetterFramesAreNoId3v22Frames", Tag(Frame("TIT2", Latin1Data("Title")), 0, 2),
            Id3v2Texts({}) }),
    [](const auto &info) { return std::string(info.param.name); });

// Extended headers: 4 size bytes (6 or 10, not counting themselves), 2 flag bytes, 4 bytes of
// padding size, and a CRC when the first flag bit is set.
const Bytes ExtendedHeader23 = { 0, 0, 0, 6, 0, 0, 0, 0, 0, 0 };
// Size 10 here counts two flag bytes, four padding-size bytes and four CRC bytes; the header
// without a CRC counts 6.
const Bytes ExtendedHeader23Crc = { 0, 0, 0, 10, 0x80, 0, 0, 0, 0, 0, 0xDE, 0xAD, 0xBE, 0xEF };

// Header flags are 0x80 for unsynchronisation, 0x40 for an extended header and 0xC0 for both, in
// which case the extended header is unsynchronised too. An extended header size of 0x100 reaches
// past the tag, so no frame is read. Frame flag 0x0080 marks compression, 0x0040 encryption with a
// method byte, and 0x0020 a group byte. The grouped TALB's size of 7 is the group byte, the
// encoding byte and five letters.
INSTANTIATE_TEST_SUITE_P(Id3v23, VersionTest,
    testing::Values(
        // The whole tag after the header is unsynchronised, frame headers included.
        VersionCase { "Unsynchronised",
            Tag(Unsynchronised(Frame("TIT2", Latin1Data(SyncText)) + Frame("TPE1", Latin1Data("Artist"))
                    + Frame("TRCK", Latin1Data("\xFF"))),
                10, 3, 0x80),
            Id3v2Texts({ { TitleSlot, Latin1(SyncText) }, { ArtistSlot, Latin1("Artist") } }) },
        VersionCase { "UnsynchronisedUtf16",
            Tag(Unsynchronised(Frame("TIT2", Utf16Data(u"\u00FF\u00FE\u00FF", true))), 0, 3, 0x80),
            Id3v2Texts({ { TitleSlot, Utf16(u"\u00FF\u00FE\u00FF", true) } }) },
        VersionCase { "ExtendedHeader",
            Tag(ExtendedHeader23 + Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Latin1Data("Artist")),
                30, 3, 0x40),
            Id3v2Texts({ { TitleSlot, Latin1("Title") }, { ArtistSlot, Latin1("Artist") } }) },
        VersionCase { "ExtendedHeaderWithCrc",
            Tag(ExtendedHeader23Crc + Frame("TIT2", Latin1Data("Title")), 0, 3, 0x40),
            Id3v2Texts({ { TitleSlot, Latin1("Title") } }) },
        // Some writers set the flag and write no extended header.
        VersionCase { "ExtendedHeaderFlagWithoutHeader", Tag(Frame("TIT2", Latin1Data("Title")), 0, 3, 0x40),
            Id3v2Texts({ { TitleSlot, Latin1("Title") } }) },
        VersionCase { "ExtendedHeaderLargerThanTheTag",
            Tag(Bytes { 0, 0, 1, 0 } + Frame("TIT2", Latin1Data("Title")), 0, 3, 0x40), Id3v2Texts({}) },
        VersionCase { "UnsynchronisedWithExtendedHeader",
            Tag(Unsynchronised(ExtendedHeader23 + Frame("TIT2", Latin1Data(SyncText))), 0, 3, 0xC0),
            Id3v2Texts({ { TitleSlot, Latin1(SyncText) } }) },
        // Compressed and encrypted frames are skipped, never read as text.
        VersionCase { "CompressedFrameSkipped",
            Tag(Frame("TIT2", Latin1Data("Plain")) + TextBytes("TIT2") + Bytes { 0, 0, 0, 10, 0x00, 0x80 }
                + Bytes { 0, 0, 0, 20 } + Fill(6, 0x78))
                + Audio,
            Id3v2Texts({ { TitleSlot, Latin1("Plain") } }) },
        VersionCase { "EncryptedFrameSkipped",
            Tag(Frame("TPE1", Latin1Data("Plain")) + TextBytes("TPE1")
                + Bytes { 0, 0, 0, 6, 0x00, 0x40, 0x81 } + TextBytes("Secrt")),
            Id3v2Texts({ { ArtistSlot, Latin1("Plain") } }) },
        // A frame in a group has its group identity in front of its text.
        VersionCase { "GroupedFrame",
            Tag(TextBytes("TALB") + Bytes { 0, 0, 0, 7, 0x00, 0x20, 0x81 } + Latin1Data("Album")),
            Id3v2Texts({ { AlbumSlot, Latin1("Album") } }) },
        VersionCase { "Utf8", Tag(Frame("TIT2", Utf8Data("\xC3\xA9t\xC3\xA9"))),
            Id3v2Texts({ { TitleSlot, Utf16(u"\u00E9t\u00E9") } }) },
        // Values stay apart in ID3v2.3, as they always have.
        VersionCase { "ValuesKeptApart", Tag(Frame("TPE1", Latin1Data(std::string_view("A\0B", 3)))),
            Id3v2Texts({ { ArtistSlot, Latin1(std::string_view("A\0B", 3)) } }) }),
    [](const auto &info) { return std::string(info.param.name); });

// A 200-letter text makes a frame size of 201 (0xC9). Written as a plain size, its last byte has
// the top bit set, which a synchsafe size never has.
const std::string Long(200, 'x');

// In PlainSizes the TALB size is 300, stored plainly as 0, 0, 1, 0x2C. Read as synchsafe it would
// be 128 + 44 = 172, which lands inside the text instead of on TPE1. A year frame wins over TDRC
// even when TDRC comes first. In UnsynchronisedFrameWithDataLength, the 9 bytes of SyncText plus
// the encoding byte give the data length 10, counted before unsynchronisation.
INSTANTIATE_TEST_SUITE_P(Id3v24, VersionTest,
    testing::Values(
        VersionCase { "SynchsafeSizes",
            Tag(Frame24("TIT2", Latin1Data(Long)) + Frame24("TPE1", Latin1Data("Artist")), 0, 4),
            Id3v2Texts({ { TitleSlot, Latin1(Long) }, { ArtistSlot, Latin1("Artist") } }) },
        // Sizes written as plain numbers: one that cannot be synchsafe, and one whose synchsafe
        // reading leads nowhere while the plain one leads to the next frame.
        VersionCase { "PlainSizes",
            Tag(Frame("TIT2", Latin1Data(Long)) + Frame("TALB", Latin1Data(std::string(299, 'y')))
                    + Frame("TPE1", Latin1Data("Artist")),
                0, 4),
            Id3v2Texts({ { TitleSlot, Latin1(Long) }, { ArtistSlot, Latin1("Artist") },
                { AlbumSlot, Latin1(std::string(299, 'y')) } }) },
        VersionCase { "Utf8", Tag(Frame24("TIT2", Utf8Data("\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\xB5")), 0, 4),
            Id3v2Texts({ { TitleSlot, Utf16(u"\u4E2D\u6587 \U0001F3B5") } }) },
        VersionCase { "Utf8Invalid", Tag(Frame24("TIT2", Utf8Data("a\xC3(\xFF")), 0, 4),
            Id3v2Texts({ { TitleSlot, Utf16(u"a\uFFFD(\uFFFD") } }) },
        VersionCase { "Utf16BigEndianWithoutMark", Tag(Frame24("TPE1", Utf16BigEndianData(u"B52s")), 0, 4),
            Id3v2Texts({ { ArtistSlot, Utf16(u"B52s") } }) },
        VersionCase { "ValuesJoined",
            Tag(Frame24("TPE1", Utf8Data(std::string_view("A\0B\0", 4)))
                    + Frame24("TALB", Latin1Data(std::string_view("X\0Y", 3))),
                0, 4),
            Id3v2Texts({ { ArtistSlot, Utf16(u"A/B") }, { AlbumSlot, Latin1("X/Y") } }) },
        VersionCase { "YearFromTheTimeStamp", Tag(Frame24("TDRC", Latin1Data("2004-05-06T07:08")), 0, 4),
            Id3v2Texts({ { YearSlot, Latin1("2004") } }) },
        VersionCase { "YearFrameBeforeTheTimeStamp",
            Tag(Frame24("TDRC", Utf8Data("2004")) + Frame24("TYER", Latin1Data("1999")), 0, 4),
            Id3v2Texts({ { YearSlot, Latin1("1999") } }) },
        // Genre numbers become references in front of the names, so a name read after them.
        VersionCase { "GenreNumberAndName", Tag(Frame24("TCON", Latin1Data(std::string_view("17\0Rock", 7))), 0, 4),
            Id3v2Texts({ { GenreSlot, Latin1("Rock") } }) },
        // As "(13)" in an ID3v2.3 tag: no genre name, the number is not translated.
        VersionCase { "GenreNumberOnly", Tag(Frame24("TCON", Utf8Data("13")), 0, 4),
            Id3v2Texts({ { GenreSlot, FrameText { "", TextEncoding::Utf16 } } }) },
        VersionCase { "CommentValuesJoined",
            Tag(Frame24("COMM", CommentData(std::string_view("\0one\0two", 8), 3)), 0, 4),
            Id3v2Texts({ { CommentSlot, Utf16(u"one/two") } }) },
        // Frame headers stay as they are; the data of every frame is unsynchronised.
        VersionCase { "UnsynchronisedTag",
            Tag(Frame24("TIT2", Unsynchronised(Latin1Data(SyncText))) + Frame24("TPE1", Latin1Data("Artist")), 0,
                4, 0x80),
            Id3v2Texts({ { TitleSlot, Latin1(SyncText) }, { ArtistSlot, Latin1("Artist") } }) },
        VersionCase { "UnsynchronisedFrameWithDataLength",
            Tag(Frame24("TIT2", Synchsafe(static_cast<std::uint32_t>(SyncText.size() + 1))
                        + Unsynchronised(Latin1Data(SyncText)),
                    0x0003)
                    + Frame24("TPE1", Latin1Data("Artist")),
                0, 4),
            Id3v2Texts({ { TitleSlot, Latin1(SyncText) }, { ArtistSlot, Latin1("Artist") } }) },
        VersionCase { "DataLengthIndicator", Tag(Frame24("TALB", Synchsafe(6) + Latin1Data("Album"), 0x0001), 0, 4),
            Id3v2Texts({ { AlbumSlot, Latin1("Album") } }) },
        VersionCase { "GroupedFrame", Tag(Frame24("TALB", Bytes { 0x90 } + Latin1Data("Album"), 0x0040), 0, 4),
            Id3v2Texts({ { AlbumSlot, Latin1("Album") } }) },
        VersionCase { "CompressedFrameSkipped",
            Tag(Frame24("TIT2", Latin1Data("Plain")) + Frame24("TIT2", Synchsafe(20) + Fill(8, 0x78), 0x0009), 0, 4),
            Id3v2Texts({ { TitleSlot, Latin1("Plain") } }) },
        VersionCase { "EncryptedFrameSkipped",
            Tag(Frame24("TIT2", Latin1Data("Plain")) + Frame24("TIT2", Bytes { 0x81 } + Latin1Data("Secret"), 0x0004),
                0, 4),
            Id3v2Texts({ { TitleSlot, Latin1("Plain") } }) },
        VersionCase { "ExtendedHeader",
            Tag(Bytes { 0, 0, 0, 6, 1, 0 } + Frame24("TIT2", Latin1Data("Title")), 0, 4, 0x40),
            Id3v2Texts({ { TitleSlot, Latin1("Title") } }) },
        VersionCase { "Footer",
            [] {
                // Header flag 0x10 announces a footer.
                Bytes tag = Tag(Frame24("TIT2", Latin1Data("Title")), 0, 4, 0x10);
                // The footer copies the 10-byte header, with "3DI" in place of "ID3".
                Bytes footer(tag.begin(), tag.begin() + 10);
                footer[0] = '3';
                footer[1] = 'D';
                footer[2] = 'I';
                // Audio follows the footer, as in a file.
                return tag + footer + Audio;
            }(),
            Id3v2Texts({ { TitleSlot, Latin1("Title") } }) }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
