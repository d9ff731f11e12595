// Whole tags of every version converted to ID3v2.3, and the size counted for them in advance.
#include "Id3v2Source.h"
#include "TagBytes.h"
#include "TagFile.h"
#include "TagTransfer.h"
#include "WholeTag.h"

#include <gtest/gtest.h>

namespace {

// One tag in any version, and the ID3v2.3 tag the conversion must make of it.
struct ConversionCase
{
    const char *name;
    Bytes source; // a tag, before Audio
    Bytes converted; // the ID3v2.3 tag it becomes
};

void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConversionTest : public testing::TestWithParam<ConversionCase>
{
};

// Each case is checked four ways. The bytes are converted in memory and again through an
// Id3v2Source reading the opened file. Two size counts must also equal the length of the expected
// tag.
TEST_P(ConversionTest, BecomesAnId3v23Tag)
{
    const ConversionCase &c = GetParam();
    // Audio is appended so the tag has data behind it, and the conversion must stop at the tag's
    // end.
    const Bytes file = c.source + Audio;
    EXPECT_EQ(WholeTagBytes(file), c.converted);

    TempDir dir;
    WriteBytes(dir / "song.mp3", file);
    const TagFile opened(dir / "song.mp3", TagFile::Mode::Read);
    // The source reads the tag through the descriptor of the file opened for reading.
    Id3v2Source source(opened.descriptor());
    EXPECT_EQ(WholeTagBytes(source), c.converted) << "read piece by piece from the file";
    EXPECT_EQ(WholeTagSize(source), static_cast<std::int64_t>(c.converted.size()));
    // ResultTagBytes starts from the path alone and must count the same size as the converted tag.
    EXPECT_EQ(ResultTagBytes(dir / "song.mp3", true), static_cast<std::int64_t>(c.converted.size()));
}

// Frame data: the encoding byte, then the text bytes as given, NULs included.
Bytes Data(std::uint8_t encoding, std::string_view text)
{
    return Bytes { encoding } + TextBytes(text);
}

Bytes Utf8Data(std::string_view text)
{
    // Encoding 3 is UTF-8, which only ID3v2.4 defines.
    return Data(3, text);
}

// UTF-16 as the conversion writes it: little-endian, with byte-order mark.
Bytes Utf16Le(std::u16string_view text)
{
    return Utf16Bytes(text);
}

// A 3004-byte picture body: four fixed bytes, then i*31+7 cut to a byte. Since 31 is odd, 256
// steps in a row hit every byte value once, so 0xFF bytes occur; at i = 8, 8*31+7 = 255. The
// pictures must come through byte for byte.
const Bytes Picture = [] {
    Bytes bytes { 0xFF, 0xD8, 0xFF, 0xE0 };
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 31 + 7));
    return bytes;
}();

// Inserts a 0 after each 0xFF that is last or is followed by 0 or by 0xE0 and above. So {0xFF,
// 0xE0} becomes {0xFF, 0, 0xE0}, and a trailing 0xFF becomes 0xFF, 0.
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

// Builds an ID3v2.3 frame with chosen flags. It writes the 4-byte identifier, then the data size
// as a plain big-endian 32-bit number (not synchsafe), then the two flag bytes high byte first,
// then the data. For example, 300 bytes of data give the size bytes 0, 0, 1, 0x2C.
Bytes FrameWithFlags(std::string_view id, std::uint16_t flags, const Bytes &data)
{
    const auto size = static_cast<std::uint32_t>(data.size());
    return TextBytes(id)
        + Bytes { static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
              static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size),
              static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags) }
    + data;
}

// ID3v2.2 identifiers get their four-letter names, and COM and ULT keep their data. A PIC image
// format becomes a NUL-terminated MIME type: "JPG" turns into image/jpeg and "PNG" into image/png,
// while "GIF" is kept with a NUL added. In a LNK frame, the identifier inside the data is
// converted the same way (TT2 to TIT2). XYZ, which has no four-letter form, is filled to four
// bytes with a blank. Joined values keep the first value's byte order, so big-endian "C" and
// little-endian "D" become big-endian "C/D".
INSTANTIATE_TEST_SUITE_P(Id3v22, ConversionTest,
    testing::Values(ConversionCase { "Identifiers",
                        Tag(Frame22("TT2", Latin1Data("Title")) + Frame22("TP1", Utf16Data(u"Artist"))
                                + Frame22("COM", Data(0, std::string_view("engdesc\0text", 12)))
                                + Frame22("ULT", Data(0, std::string_view("eng\0Lyrics", 10)))
                                + Frame22("TP2", Latin1Data("AA")) + Frame22("TPA", Latin1Data("1/2"))
                                + Frame22("UFI", TextBytes(std::string_view("me\0id", 5))),
                            30, 2),
                        Tag(Frame("TIT2", Latin1Data("Title")) + Frame("TPE1", Utf16Data(u"Artist"))
                            + Frame("COMM", Data(0, std::string_view("engdesc\0text", 12)))
                            + Frame("USLT", Data(0, std::string_view("eng\0Lyrics", 10)))
                            + Frame("TPE2", Latin1Data("AA")) + Frame("TPOS", Latin1Data("1/2"))
                            + Frame("UFID", TextBytes(std::string_view("me\0id", 5)))) },
        // The image format becomes a MIME type; the picture is kept byte for byte.
        ConversionCase { "Pictures",
            Tag(Frame22("PIC", TextBytes(std::string_view("\0JPG\3front\0", 11)) + Picture)
                    + Frame22("PIC", TextBytes(std::string_view("\0PNG\4back\0", 10)) + Picture)
                    + Frame22("PIC",
                        Bytes { 1 } + TextBytes("GIF") + Bytes { 0 } + Utf16Bytes(u"g") + Bytes { 0, 0 }
                            + Picture),
                0, 2),
            Tag(Frame("APIC", TextBytes(std::string_view("\0image/jpeg\0\3front\0", 19)) + Picture)
                + Frame("APIC", TextBytes(std::string_view("\0image/png\0\4back\0", 17)) + Picture)
                + Frame("APIC",
                    Bytes { 1 } + TextBytes(std::string_view("GIF\0\0", 5)) + Utf16Bytes(u"g")
                        + Bytes { 0, 0 } + Picture)) },
        ConversionCase { "LinkedFrame",
            Tag(Frame22("LNK", TextBytes(std::string_view("TT2http://x\0id", 14)))
                    + Frame22("LNK", TextBytes(std::string_view("XYZhttp://y\0", 12))),
                0, 2),
            Tag(Frame("LINK", TextBytes(std::string_view("TIT2http://x\0id", 15)))
                + Frame("LINK", TextBytes(std::string_view("XYZ http://y\0", 13)))) },
        // CRM has no ID3v2.3 form, TST is a sort order that only ID3v2.4 knows, MLL points into
        // the audio, and ZZZ is no frame of ID3v2.2.
        ConversionCase { "Dropped",
            Tag(Frame22("CRM", TextBytes(std::string_view("me\0x\0data", 10)))
                    + Frame22("TST", Latin1Data("Sort")) + Frame22("MLL", Fill(12, 1))
                    + Frame22("ZZZ", Latin1Data("z")) + Frame22("TT2", Latin1Data("T")),
                0, 2),
            Tag(Frame("TIT2", Latin1Data("T"))) },
        ConversionCase { "ValuesJoined",
            Tag(Frame22("TP1", Latin1Data(std::string_view("A\0B\0", 4)))
                    + Frame22(
                        "TCM", Bytes { 1 } + Utf16Bytes(u"C", true) + Bytes { 0, 0 } + Utf16Bytes(u"D")),
                0, 2),
            Tag(Frame("TPE1", Latin1Data("A/B")) + Frame("TCOM", Utf16Data(u"C/D", true))) }),
    [](const auto &info) { return std::string(info.param.name); });

// These frames are already in ID3v2.3 form and serve as both input and expected output. Several
// things come through unchanged: the flags of TPE1 and TALB, and the compressed TALB data (a
// 4-byte size of 9 and 7 bytes). So do the identifier XYZW, which no table knows, and the NUL
// between the two TPE2 values.
const Bytes Version23Frames = Frame("TIT2", Latin1Data("Title"))
    // read-only, in group 0x81
    + FrameWithFlags("TPE1", 0x2020, Bytes { 0x81 } + Latin1Data("Artist"))
    // compressed: kept as it is, never read
    + FrameWithFlags("TALB", 0x0080, Bytes { 0, 0, 0, 9 } + Fill(7, 0x78))
    + Frame("XYZW", TextBytes("unknown"))
    + Frame("APIC", TextBytes(std::string_view("\0image/png\0\3\0", 13)) + Picture)
    + Frame("TPE2", Latin1Data(std::string_view("A\0B", 3)));

// Header flag 0x80 marks the whole tag as unsynchronised, and 0x40 marks an extended header; both
// are undone. The 14 extended header bytes (size 10, CRC flag, padding size 5, four CRC bytes)
// therefore leave the frames as they were. UTF-8 becomes encoding 1, with each value carrying its
// own mark and a two-byte NUL between values. In APIC only the description turns into UTF-16; the
// MIME type stays single-byte. A frame without data and an identifier containing '*' are dropped.
INSTANTIATE_TEST_SUITE_P(Id3v23, ConversionTest,
    testing::Values(
        // Frames stay as they are, flags included; only the padding goes.
        ConversionCase { "KeptAsTheyAre", Tag(Version23Frames, 100), Tag(Version23Frames) },
        ConversionCase {
            "Unsynchronised", Tag(Unsynchronised(Version23Frames), 0, 3, 0x80), Tag(Version23Frames) },
        ConversionCase { "ExtendedHeader",
            Tag(Bytes { 0, 0, 0, 10, 0x80, 0, 0, 0, 0, 5, 1, 2, 3, 4 } + Version23Frames, 5, 3, 0x40),
            Tag(Version23Frames) },
        // Texts in encodings ID3v2.3 does not have become UTF-16; values stay apart.
        ConversionCase { "Utf8",
            Tag(Frame("TIT2", Utf8Data(std::string_view("\xC3\xA9\0x", 4)))
                + Frame("TXXX", Utf8Data(std::string_view("d\0v", 3)))
                + Frame("APIC", Utf8Data(std::string_view("image/png\0\3\xC3\xA9\0", 14)) + Picture)),
            Tag(Frame("TIT2", Bytes { 1 } + Utf16Le(u"\u00E9") + Bytes { 0, 0 } + Utf16Le(u"x"))
                + Frame("TXXX", Bytes { 1 } + Utf16Le(u"d") + Bytes { 0, 0 } + Utf16Le(u"v"))
                + Frame("APIC",
                    Bytes { 1 } + TextBytes(std::string_view("image/png\0\3", 11)) + Utf16Le(u"\u00E9")
                        + Bytes { 0, 0 } + Picture)) },
        // MLLT points into the audio that is gone; an empty frame is none; an identifier must
        // be capital letters and digits.
        ConversionCase { "Dropped",
            Tag(Frame("MLLT", Fill(20, 1)) + Frame("TPE1", {}) + Frame("TI*2", Latin1Data("x"))
                + Frame("TIT2", Latin1Data("T"))),
            Tag(Frame("TIT2", Latin1Data("T"))) }),
    [](const auto &info) { return std::string(info.param.name); });

// A time stamp yields TYER (year), TDAT (day then month) and TIME (hour then minute). So
// 2004-05-06T07:08:09 gives 0605 and 0708, and the seconds are dropped; TDOR gives only TORY.
// One-digit fields are padded, and a blank may stand in for T. Status flags move one bit up,
// 0x7000 to 0xE000, and grouping moves from 0x0040 to 0x0020. In the TCON data, the NUL and 17 sit
// in separate literals so the escape is not read as octal 017. Numbers and RX become references
// ahead of the names, which are joined with '/'.
INSTANTIATE_TEST_SUITE_P(Id3v24, ConversionTest,
    testing::Values(
        ConversionCase { "TimeStamps",
            Tag(Frame24("TDRC", Utf8Data("2004-05-06T07:08:09")) + Frame24("TDOR", Latin1Data("1990-01-02")), 0, 4),
            Tag(Frame("TYER", Latin1Data("2004")) + Frame("TDAT", Latin1Data("0605"))
                + Frame("TIME", Latin1Data("0708")) + Frame("TORY", Latin1Data("1990"))) },
        // Frames of ID3v2.3 already there win over what the time stamps would give.
        ConversionCase { "TimeStampsAfterOldFrames",
            Tag(Frame24("TYER", Latin1Data("1999")) + Frame24("TDRC", Latin1Data("2004-05-06"))
                    + Frame24("TORY", Latin1Data("1980")) + Frame24("TDOR", Latin1Data("1990")),
                0, 4),
            Tag(Frame("TYER", Latin1Data("1999")) + Frame("TDAT", Latin1Data("0605"))
                + Frame("TORY", Latin1Data("1980"))) },
        ConversionCase { "YearOnly", Tag(Frame24("TDRC", Latin1Data("2004")), 0, 4),
            Tag(Frame("TYER", Latin1Data("2004"))) },
        // Midnight is a time; month 0 is no date.
        ConversionCase { "TimeAtMidnightWithoutDate", Tag(Frame24("TDRC", Latin1Data("2004-00-06T00:05")), 0, 4),
            Tag(Frame("TYER", Latin1Data("2004")) + Frame("TIME", Latin1Data("0005"))) },
        ConversionCase { "DateWithOneDigitFields", Tag(Frame24("TDRC", Latin1Data("1999-1-2 3:4")), 0, 4),
            Tag(Frame("TYER", Latin1Data("1999")) + Frame("TDAT", Latin1Data("0201"))
                + Frame("TIME", Latin1Data("0304"))) },
        ConversionCase { "People",
            Tag(Frame24("TIPL", Latin1Data(std::string_view("producer\0P\0", 11)))
                    + Frame24("TIT2", Latin1Data("T")) + Frame24("TMCL", Utf8Data(std::string_view("bass\0B", 6))),
                0, 4),
            Tag(Frame("TIT2", Latin1Data("T"))
                + Frame("IPLS",
                    Bytes { 1 } + Utf16Le(u"producer") + Bytes { 0, 0 } + Utf16Le(u"P") + Bytes { 0, 0 }
                        + Utf16Le(u"bass") + Bytes { 0, 0 } + Utf16Le(u"B") + Bytes { 0, 0 })) },
        ConversionCase { "PeopleWithOldFrame",
            Tag(Frame24("IPLS", Latin1Data(std::string_view("a\0b", 3)))
                    + Frame24("TIPL", Latin1Data(std::string_view("c\0d", 3))),
                0, 4),
            Tag(Frame("IPLS", Latin1Data(std::string_view("a\0b", 3)))) },
        ConversionCase { "Genres",
            Tag(Frame24("TCON", Latin1Data(std::string_view("Rock\0" "17\0Pop\0RX", 14))), 0, 4),
            Tag(Frame("TCON", Latin1Data("(17)(RX)Rock/Pop"))) },
        ConversionCase { "GenreNumberBeyondTheList", Tag(Frame24("TCON", Utf8Data("300")), 0, 4),
            Tag(Frame("TCON", Bytes { 1 } + Utf16Le(u"300"))) },
        ConversionCase { "OnlyInId3v24",
            Tag(Frame24("ASPI", Fill(10, 1)) + Frame24("EQU2", Fill(10, 1)) + Frame24("RVA2", Fill(10, 1))
                    + Frame24("SEEK", Fill(4, 1)) + Frame24("SIGN", Fill(4, 1)) + Frame24("TDEN", Latin1Data("2001"))
                    + Frame24("TDRL", Latin1Data("2001")) + Frame24("TDTG", Latin1Data("2001"))
                    + Frame24("TMOO", Latin1Data("m")) + Frame24("TPRO", Latin1Data("p"))
                    + Frame24("TSOA", Latin1Data("a")) + Frame24("TSOP", Latin1Data("p"))
                    + Frame24("TSOT", Latin1Data("t")) + Frame24("TSST", Latin1Data("s"))
                    + Frame24("MLLT", Fill(12, 1)) + Frame24("TIT2", Latin1Data("T")),
                0, 4),
            Tag(Frame("TIT2", Latin1Data("T"))) },
        ConversionCase { "Encodings",
            Tag(Frame24("TIT2", Utf8Data("\xE4\xB8\xAD")) + Frame24("TPE1", Bytes { 2, 0, 'B', 0, 'e' })
                    + Frame24("TALB", Latin1Data("\xBD\xC7")) + Frame24("TPE2", Utf16Data(u"Be", true))
                    + Frame24("TCOM", Bytes { 1 } + Utf16Bytes(u"x", true) + Bytes { 0, 0 } + Utf16Bytes(u"y")),
                0, 4),
            Tag(Frame("TIT2", Bytes { 1 } + Utf16Le(u"\u4E2D")) + Frame("TPE1", Bytes { 1 } + Utf16Le(u"Be"))
                + Frame("TALB", Latin1Data("\xBD\xC7")) + Frame("TPE2", Utf16Data(u"Be", true))
                + Frame("TCOM", Utf16Data(u"x/y", true))) },
        // Status flags move one bit up; a group keeps its byte; unsynchronisation and the data
        // length are undone.
        ConversionCase { "Flags",
            Tag(Frame24("TIT2", Latin1Data("T"), 0x7000) + Frame24("TPE1", Bytes { 0x85 } + Latin1Data("A"), 0x0040)
                    + Frame24("PRIV", Synchsafe(4) + Unsynchronised(Bytes { 'o', 0, 0xFF, 0xE0 }), 0x0003),
                0, 4),
            Tag(FrameWithFlags("TIT2", 0xE000, Latin1Data("T"))
                + FrameWithFlags("TPE1", 0x0020, Bytes { 0x85 } + Latin1Data("A"))
                + Frame("PRIV", Bytes { 'o', 0, 0xFF, 0xE0 })) },
        ConversionCase { "CompressedAndEncryptedDropped",
            Tag(Frame24("TIT2", Synchsafe(20) + Fill(9, 0x78), 0x0009)
                    + Frame24("TPE1", Bytes { 0x81 } + Latin1Data("A"), 0x0004) + Frame24("TALB", Latin1Data("B")),
                0, 4),
            Tag(Frame("TALB", Latin1Data("B"))) },
        // A text frame without text is none; a user text keeps its description.
        ConversionCase { "EmptyTexts",
            Tag(Frame24("TIT2", Utf8Data(std::string_view("\0", 1))) + Frame24("TXXX", Latin1Data(std::string_view("d\0", 2))),
                0, 4),
            Tag(Frame("TXXX", Latin1Data(std::string_view("d\0", 2)))) },
        ConversionCase { "UnknownEncodingKept", Tag(Frame24("TIT2", Data(7, "x\0y")), 0, 4),
            Tag(Frame("TIT2", Data(7, "x\0y"))) },
        ConversionCase { "CommentLyricsAndPicture",
            Tag(Frame24("COMM", Utf8Data(std::string_view("eng\0one\0two", 11)))
                    + Frame24("USLT", Utf8Data(std::string_view("engd\0l\xC3\xA9", 8)))
                    + Frame24("APIC", Utf8Data(std::string_view("image/jpeg\0\3f\xC3\xA9\0", 16)) + Picture),
                0, 4),
            Tag(Frame("COMM", Bytes { 1, 'e', 'n', 'g' } + Utf16Le(u"") + Bytes { 0, 0 } + Utf16Le(u"one/two"))
                + Frame("USLT", Bytes { 1, 'e', 'n', 'g' } + Utf16Le(u"d") + Bytes { 0, 0 } + Utf16Le(u"l\u00E9"))
                + Frame("APIC",
                    Bytes { 1 } + TextBytes(std::string_view("image/jpeg\0\3", 12)) + Utf16Le(u"f\u00E9")
                        + Bytes { 0, 0 } + Picture)) },
        // Timed texts, each with a 4-byte time stamp that may hold zero bytes.
        ConversionCase { "SynchronisedLyrics",
            Tag(Frame24("SYLT", Utf8Data(std::string_view("eng\2\1d\0la\0\0\0\0\x10lo\0\0\0\1\0", 21))), 0, 4),
            Tag(Frame("SYLT",
                Bytes { 1, 'e', 'n', 'g', 2, 1 } + Utf16Le(u"d") + Bytes { 0, 0 } + Utf16Le(u"la")
                    + Bytes { 0, 0, 0, 0, 0, 0x10 } + Utf16Le(u"lo") + Bytes { 0, 0, 0, 0, 1, 0 })) },
        // Chapters hold frames of their own, converted the same way.
        ConversionCase { "Chapters",
            Tag(Frame24("CHAP",
                    TextBytes(std::string_view("c1\0", 3)) + Fill(16, 0x11) + Frame24("TIT2", Utf8Data("Ch"))
                        + Frame24("TSOT", Latin1Data("s")))
                    + Frame24("CTOC",
                        TextBytes(std::string_view("toc\0\3\1c1\0", 9)) + Frame24("TDRC", Latin1Data("2001"))),
                0, 4),
            Tag(Frame("CHAP",
                    TextBytes(std::string_view("c1\0", 3)) + Fill(16, 0x11) + Frame("TIT2", Bytes { 1 } + Utf16Le(u"Ch")))
                + Frame("CTOC", TextBytes(std::string_view("toc\0\3\1c1\0", 9)) + Frame("TYER", Latin1Data("2001")))) },
        ConversionCase { "UnsynchronisedTagAndFooter",
            [] {
                // The count needs the bytes of a frame it otherwise would not read.
                Bytes tag = Tag(Frame24("TIT2", Unsynchronised(Latin1Data("\xFF\xE0")))
                        + Frame24("PRIV", Unsynchronised(Bytes { 'o', 0, 0xFF, 0xFF, 0xE0, 0xFF })),
                    0, 4, 0x90);
                // The footer is "3DI" followed by header bytes 3 to 9 of the tag: version,
                // revision, flags and size. The flags 0x90 set unsynchronisation and the footer
                // bit. In ID3v2.4 unsynchronisation covers each frame's data, which is why only
                // the data is unsynchronised here.
                return tag + TextBytes("3DI") + Bytes(tag.begin() + 3, tag.begin() + 10);
            }(),
            Tag(Frame("TIT2", Latin1Data("\xFF\xE0")) + Frame("PRIV", Bytes { 'o', 0, 0xFF, 0xFF, 0xE0, 0xFF })) }),
    [](const auto &info) { return std::string(info.param.name); });

// A chapter inside a chapter means nothing and goes; a damaged tag that nests them deeply must
// not make the conversion recurse as deep.
TEST(WholeTagTest, ChaptersInsideChaptersAreDropped)
{
    // Chapter data: the element id "c" with its NUL, then 16 bytes for the chapter's times and
    // offsets. The frames held inside follow.
    const Bytes outer = TextBytes(std::string_view("c\0", 2)) + Fill(16, 1);
    const Bytes title = Frame24("TIT2", Latin1Data("Inner"));
    // A single chapter keeps its inner title, converted like any frame. So the drop tested below
    // comes from nesting alone.
    EXPECT_EQ(WholeTagBytes(Tag(Frame24("CHAP", outer + title), 0, 4)),
        Tag(Frame("CHAP", outer + Frame("TIT2", Latin1Data("Inner")))));

    // 100,000 chapters, each inside the one before, written from the outside in.
    constexpr std::size_t Depth = 100000;
    // Each level adds a 10-byte frame header plus outer: 10 + 18 = 28 bytes.
    const std::size_t level = 10 + outer.size();
    Bytes nested;
    // About 100000 * 28 = 2,800,000 bytes; reserving once spares repeated growth.
    nested.reserve(Depth * level + title.size());
    const auto append = [&](const Bytes &bytes) { nested.insert(nested.end(), bytes.begin(), bytes.end()); };
    for (std::size_t i = 0; i < Depth; ++i) {
        // The synchsafe size counts everything after this header up to the end: the remaining
        // levels minus this header, plus the title. For i = 0 that is 100000 * 28 - 10 +
        // title.size(). For the last level it is 18 plus the title, so every frame ends exactly
        // where the whole run ends.
        append(TextBytes("CHAP")
            + Synchsafe(static_cast<std::uint32_t>((Depth - i) * level - 10 + title.size()))
            + Bytes { 0, 0 });
        append(outer);
    }
    append(title);
    // Only the outermost chapter survives. Its nested chapter goes with everything inside it, the
    // title included.
    EXPECT_EQ(WholeTagBytes(Tag(nested, 0, 4)), Tag(Frame("CHAP", outer)));
}

TEST(WholeTagTest, NoTagGivesNothing)
{
    // A file of audio alone and an empty input hold no tag, so nothing is produced.
    EXPECT_TRUE(WholeTagBytes(Audio).empty());
    EXPECT_TRUE(WholeTagBytes(Bytes {}).empty());
    // A version this program cannot read gives a tag without frames.
    EXPECT_EQ(WholeTagBytes(Tag(Frame("TIT2", Latin1Data("x")), 0, 5) + Audio), Tag({}));
}

} // namespace
