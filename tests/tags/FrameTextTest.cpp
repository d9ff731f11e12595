/*
 * Checks the text helpers that frame reading builds on: trimming at both ends or only at the
 * right, splitting a run of UTF-16 values and writing it back, reading a track number, stripping
 * genre references, taking the text out of comment frame data and building that data again, and
 * decoding UTF-8 into UTF-16 units. Each parameterised suite pairs a case struct with a PrintTo
 * overload and a name lambda, so failures and test names show the case name rather than raw bytes.
 * Expected values are built with the same helpers and byte order as the inputs, so a big-endian
 * input expects a big-endian result.
 */
#include "FrameText.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

namespace {

struct TrimCase
{
    const char *name;
    FrameText text;
    FrameText both; // TrimText
    FrameText right; // TrimTextRight
};

// Gtest finds this overload through argument-dependent lookup, since TrimCase lives in the same
// unnamed namespace. Printing only the name keeps failure messages short instead of dumping the
// FrameText bytes.
void PrintTo(const TrimCase &c, std::ostream *os)
{
    *os << c.name;
}

class TrimTest : public testing::TestWithParam<TrimCase>
{
};

// Both functions get the same input, and the right-only trim must leave the leading bytes alone.
// In the first case the 10 input bytes are space, 0x01, space, a, b, NUL, c, tab, NUL, space.
// Trimming removes three bytes in front and three behind, which leaves a, b, NUL, c. The inner NUL
// is kept because only the ends are trimmed.
TEST_P(TrimTest, RemovesBytesUpTo0x20AtTheEnds)
{
    const TrimCase &c = GetParam();
    EXPECT_EQ(TrimText(c.text), c.both);
    EXPECT_EQ(TrimTextRight(c.text), c.right);
}

// Inputs with NULs are built from a string_view with an explicit length, because a plain literal
// would end at the first NUL. In the big-endian case U+0120 stays at the front: its low byte is
// 0x20, but the unit as a whole is above 0x20. The blank after it is not at an end, so both
// results keep it.
INSTANTIATE_TEST_SUITE_P(Texts, TrimTest,
    testing::Values(TrimCase { "Latin1BlanksControlsAndNul", Latin1(std::string_view(" \x01 ab\0c\t\0 ", 10)),
                        Latin1(std::string_view("ab\0c", 4)), Latin1(std::string_view(" \x01 ab\0c", 7)) },
        TrimCase { "Latin1OnlyBlanks", Latin1("  \x1F "), Latin1(""), Latin1("") },
        // GBK bytes are all above 0x20 and stay as they are.
        TrimCase { "Latin1Gbk", Latin1(" \xBD\xC7\xC2\xE4 "), Latin1("\xBD\xC7\xC2\xE4"),
            Latin1(" \xBD\xC7\xC2\xE4") },
        // The unit U+2000 has a byte 0x00 and a byte 0x20, yet it is no blank; units count, not bytes.
        TrimCase { "Utf16LittleEndianUnits", Utf16(std::u16string_view(u"  A\u2000 \0", 6)),
            Utf16(u"A\u2000"), Utf16(u"  A\u2000") },
        TrimCase { "Utf16BigEndianUnits", Utf16(u"\u0120 B\u2000\t", true), Utf16(u"\u0120 B\u2000", true),
            Utf16(u"\u0120 B\u2000", true) },
        // Nothing left after trimming means no bytes at all, not a lone byte-order mark.
        TrimCase { "Utf16OnlyBlanks", Utf16(std::u16string_view(u" \0 ", 3)),
            FrameText { "", TextEncoding::Utf16 }, FrameText { "", TextEncoding::Utf16 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Utf16Test, EachValueReadsInItsOwnByteOrder)
{
    // A big-endian value, then a value without a byte-order mark (little-endian by default),
    // then a little-endian one, and a stray odd byte at the end.
    const Bytes stored = Utf16Bytes(u"ab", true) + Bytes { 0, 0 } + Bytes { 'c', 0, 0, 0 } + Utf16Bytes(u"d")
        + Bytes { 'x' };
    // The trailing 'x' is too short for a unit and is dropped. Each two-byte zero between values
    // becomes a NUL unit, and the mark-less bytes 'c', 0 are read little-endian. The result is
    // "ab", NUL, "c", NUL, "d".
    const Utf16Units decoded = DecodeUtf16(AsString(stored));
    EXPECT_EQ(decoded.units, std::u16string(u"ab\0c\0d", 6));
    // The result records only the first value's byte order, which is the order the values are
    // written back in.
    EXPECT_TRUE(decoded.bigEndian);
    // Stored again in the first value's byte order, each value with its own mark.
    EXPECT_EQ(EncodeUtf16(decoded),
        AsString(Utf16Bytes(u"ab", true) + Bytes { 0, 0 } + Utf16Bytes(u"c", true) + Bytes { 0, 0 }
            + Utf16Bytes(u"d", true)));
}

struct TrackCase
{
    const char *name;
    FrameText text;
    std::uint8_t track;
};

void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseTrackTest : public testing::TestWithParam<TrackCase>
{
};

// ParseTrack gives an 8-bit number. An int read from the text before the slash keeps only its low
// byte, and text that does not read as a whole int gives 0.
TEST_P(ParseTrackTest, ReadsTheNumberBeforeTheSlash)
{
    EXPECT_EQ(ParseTrack(GetParam().text), GetParam().track);
}

// Worked values: "300" gives 300 - 256 = 44, and "-3" wraps to 256 - 3 = 253. 2147483647
// (0x7FFFFFFF) keeps its low byte 0xFF = 255, while 2147483648 no longer fits an int and gives 0.
// A '$' or "0x" prefix reads hex, so "$1F" gives 31 and "0x10/20" gives 16. A blank right before
// the slash makes "3 /12" unreadable, although blanks around the whole text are trimmed. A
// full-width digit counts as no digit.
INSTANTIATE_TEST_SUITE_P(Texts, ParseTrackTest,
    testing::Values(TrackCase { "Plain", Latin1("7"), 7 }, TrackCase { "SlashTotal", Latin1("3/12"), 3 },
        TrackCase { "LeadingZero", Latin1("02/10"), 2 }, TrackCase { "Blanks", Latin1(" 12 "), 12 },
        TrackCase { "NotANumber", Latin1("abc"), 0 }, TrackCase { "Empty", Latin1(""), 0 },
        TrackCase { "BlankBeforeSlash", Latin1("3 /12"), 0 }, TrackCase { "LowEightBits", Latin1("300"), 44 },
        TrackCase { "Negative", Latin1("-3"), 253 }, TrackCase { "Plus", Latin1("+5"), 5 },
        TrackCase { "DollarHex", Latin1("$1F"), 31 }, TrackCase { "ZeroXHex", Latin1("0x10/20"), 16 },
        TrackCase { "LargestInt", Latin1("2147483647"), 255 },
        TrackCase { "BeyondInt", Latin1("2147483648"), 0 },
        TrackCase { "ManyDigits", Latin1("99999999999999999999"), 0 },
        TrackCase { "Utf16", Utf16(u"12/15"), 12 }, TrackCase { "Utf16BigEndian", Utf16(u"6", true), 6 },
        TrackCase { "Utf16FullWidthDigit", Utf16(u"\uFF17"), 0 }),
    [](const auto &info) { return std::string(info.param.name); });

struct GenreCase
{
    const char *name;
    FrameText text;
    FrameText genre;
};

void PrintTo(const GenreCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseGenreTest : public testing::TestWithParam<GenreCase>
{
};

// ParseGenre trims first, then drops everything through the last ')'. So a blank after the
// reference stays ("(17) Rock" gives " Rock"), and a name ending in a parenthesis, such as "Rock
// (live)", leaves nothing.
TEST_P(ParseGenreTest, DropsEverythingThroughTheLastClosingParenthesis)
{
    EXPECT_EQ(ParseGenre(GetParam().text), GetParam().genre);
}

// The UTF-16 cases keep their byte order, and a result with no name left still carries the UTF-16
// encoding.
INSTANTIATE_TEST_SUITE_P(Texts, ParseGenreTest,
    testing::Values(GenreCase { "NumberAndName", Latin1("(17)Rock"), Latin1("Rock") },
        GenreCase { "NumberOnly", Latin1("(17)"), Latin1("") },
        GenreCase { "Plain", Latin1("Rock"), Latin1("Rock") },
        GenreCase { "TrimmedFirst", Latin1(std::string_view("  (3)Dance \0", 12)), Latin1("Dance") },
        GenreCase { "BlankAfterNumberStays", Latin1("(17) Rock"), Latin1(" Rock") },
        GenreCase { "SeveralReferences", Latin1("(17)(Pop)(02)"), Latin1("") },
        GenreCase { "ParenthesisAtTheEnd", Latin1("Rock (live)"), Latin1("") },
        GenreCase { "Utf16", Utf16(u"(3)Dance"), Utf16(u"Dance") },
        GenreCase { "Utf16BigEndian", Utf16(u"(17)Rock", true), Utf16(u"Rock", true) },
        GenreCase { "Utf16NumberOnly", Utf16(u"(13)"), FrameText { "", TextEncoding::Utf16 } }),
    [](const auto &info) { return std::string(info.param.name); });

struct CommentCase
{
    const char *name;
    Bytes data; // COMM frame data
    FrameText comment;
};

void PrintTo(const CommentCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommentTest : public testing::TestWithParam<CommentCase>
{
};

// CommentDataText skips the encoding byte and the three language bytes. An empty description is
// dropped together with its terminator. A non-empty description stays in front of the text, with
// the separator between them. The text is trimmed: "Nice tune " loses its last blank, and data
// holding only the language gives an empty text.
TEST_P(CommentTest, KeepsTheDescriptionInFrontOfTheText)
{
    EXPECT_EQ(CommentDataText(AsString(GetParam().data)), GetParam().comment);
}

// When the empty description has no byte-order mark, the text's own mark still sets the byte
// order. Any three language bytes are accepted, as "XXX" shows.
INSTANTIATE_TEST_SUITE_P(Frames, CommentTest,
    testing::Values(CommentCase { "Latin1NoDescription", TextBytes(std::string_view("\0eng\0Nice tune ", 15)),
                        Latin1("Nice tune") },
        CommentCase { "Latin1Description", TextBytes(std::string_view("\0engdesc\0text", 13)),
            Latin1(std::string_view("desc\0text", 9)) },
        CommentCase { "LanguageOnly", TextBytes(std::string_view("\0eng", 4)), Latin1("") },
        CommentCase { "Utf16NoDescription",
            Bytes { 1, 'e', 'n', 'g' } + Utf16Bytes(u"") + Bytes { 0, 0 } + Utf16Bytes(u"hi"), Utf16(u"hi") },
        // Some writers leave out the mark of an empty description; the text's mark still counts.
        CommentCase { "Utf16DescriptionWithoutMark",
            Bytes { 1, 'e', 'n', 'g', 0, 0 } + Utf16Bytes(u"hi", true), Utf16(u"hi", true) },
        CommentCase { "Utf16Description",
            Bytes { 1, 'X', 'X', 'X' } + Utf16Bytes(u"Songs") + Bytes { 0, 0 } + Utf16Bytes(u"\u00FCber"),
            FrameText { AsString(Utf16Bytes(u"Songs") + Bytes { 0, 0 } + Utf16Bytes(u"\u00FCber")),
                TextEncoding::Utf16 } }),
    [](const auto &info) { return std::string(info.param.name); });

// In each case the data names the language "eng", followed by an empty description in the text's
// encoding and byte order. For UTF-16 that description has its own mark and a two-byte terminator.
// An empty Latin-1 text gives no data at all.
TEST(CommentFrameDataTest, WritesLanguageAndEmptyDescriptionInTheTextsEncoding)
{
    EXPECT_EQ(CommentFrameData(Latin1("hi")), AsString(TextBytes(std::string_view("\0eng\0hi", 7))));
    EXPECT_EQ(CommentFrameData(Utf16(u"hi")),
        AsString(Bytes { 1, 'e', 'n', 'g' } + Utf16Bytes(u"") + Bytes { 0, 0 } + Utf16Bytes(u"hi")));
    EXPECT_EQ(CommentFrameData(Utf16(u"hi", true)),
        AsString(
            Bytes { 1, 'e', 'n', 'g' } + Utf16Bytes(u"", true) + Bytes { 0, 0 } + Utf16Bytes(u"hi", true)));
    EXPECT_EQ(CommentFrameData(Latin1("")), "");
}

struct Utf8Case
{
    const char *name;
    std::string_view bytes;
    std::u16string_view units;
};

void PrintTo(const Utf8Case &c, std::ostream *os)
{
    *os << c.name;
}

class Utf8Test : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8Test, DecodesIntoUtf16Units)
{
    // DecodeUtf8 returns UTF-16 units, so U+1F3B5, which lies above U+FFFF, becomes two surrogate
    // units. NUL bytes decode like any other character. A cut sequence ends where the next lead
    // byte starts, so E4 B8 before C3 A9 gives one U+FFFD followed by é.
    EXPECT_EQ(DecodeUtf8(GetParam().bytes), GetParam().units);
}

// A byte that cannot start a sequence, and a sequence that is cut short or encodes a value it
// must not, each stand for one replacement character.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Test,
    testing::Values(Utf8Case { "Ascii", "abc", u"abc" },
        Utf8Case { "NulKept", std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3) },
        Utf8Case {
            "TwoThreeAndFourBytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5", u"\u00E9\u4E2D\U0001F3B5" },
        Utf8Case { "LoneContinuation",
            "a\x80"
            "b",
            u"a\uFFFDb" },
        Utf8Case { "CutSequence", "a\xE4\xB8", u"a\uFFFD" },
        Utf8Case { "CutBeforeAnotherLead", "\xE4\xB8\xC3\xA9", u"\uFFFD\u00E9" },
        Utf8Case { "Overlong", "\xC0\xAF\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "Surrogate", "\xED\xA0\x80", u"\uFFFD" },
        Utf8Case { "BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD" },
        Utf8Case { "InvalidLead", "\xFF\xFE", u"\uFFFD\uFFFD" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
