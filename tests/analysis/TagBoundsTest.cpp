/*
 * Checks FindTagBounds on four 417-byte frames wrapped in tags. It reports where the leading ID3v2
 * tags end, how many leading bytes the encoder copies, and how many bytes the trailing tags take
 * from the file's end. A tag whose declared size reaches past the file counts as no tag.
 */
#include "TagBounds.h"
#include "SpanBytes.h"
#include "StreamBytes.h"

#include <gtest/gtest.h>

namespace {

const std::uint32_t Mpeg1At128 = 0xFFFB9064; // 417-byte frames
const Bytes Audio = Frames(Mpeg1At128, 4); // 1668 bytes

// leadingEnd is where the audio starts, copied holds the bytes of the first leading tag alone, and
// trailingBytes is the span that trailingBytes(size) reports.
struct BoundsCase
{
    const char *name;
    Bytes bytes;
    std::int64_t leadingEnd;
    std::int64_t copied;
    std::int64_t trailingBytes;
};

void PrintTo(const BoundsCase &c, std::ostream *os)
{
    *os << c.name;
}

class TagBoundsTest : public testing::TestWithParam<BoundsCase>
{
};

TEST_P(TagBoundsTest, FindsTagsAroundTheAudio)
{
    const BoundsCase &c = GetParam();
    SpanBytes bytes(c.bytes);
    const TagBounds bounds = FindTagBounds(bytes);
    EXPECT_EQ(bounds.leadingEnd, c.leadingEnd);
    EXPECT_EQ(bounds.encoderCopiedBytes, c.copied);
    // trailingBytes takes the file size because trailing tags are measured back from the end.
    EXPECT_EQ(bounds.trailingBytes(bytes.size()), c.trailingBytes);
}

// Stacked tags of 50 and 60 bytes end at 60 + 70 = 130, yet only the first 60 are copied. Trailing
// tags add up: 104 for a 40-byte APE body with its header and footer, 11 + 9 + 15 for the lyrics,
// and 128 for the record.
INSTANTIATE_TEST_SUITE_P(Layouts, TagBoundsTest,
    testing::Values(BoundsCase { "AudioOnly", Audio, 0, 0, 0 },
        BoundsCase { "Id3v2", Id3v2Tag(100) + Audio, 110, 110, 0 },
        // The encoder copies the tag as its header declares it; the footer stays behind.
        BoundsCase { "Id3v2WithFooter",
            Id3v2Tag(100, 0x10) + Bytes { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 100 } + Audio, 120, 110, 0 },
        BoundsCase { "StackedId3v2", Id3v2Tag(50) + Id3v2Tag(60) + Audio, 130, 60, 0 },
        BoundsCase { "Id3v2LargerThanFile", Id3v2Header(100000) + Audio, 0, 0, 0 },
        BoundsCase { "Id3v1", Audio + Id3v1Record(), 0, 0, 128 },
        BoundsCase {
            "ApeWithHeaderAndId3v1", Audio + ApeTag(60, true) + Id3v1Record(), 0, 0, 32 + 60 + 32 + 128 },
        BoundsCase { "ApeWithoutHeader", Audio + ApeTag(60, false), 0, 0, 60 + 32 },
        BoundsCase { "ApeLyricsAndId3v1",
            Audio + ApeTag(40, true) + Lyrics3v2Tag("[00:01]la") + Id3v1Record(), 0, 0,
            104 + 11 + 9 + 15 + 128 },
        BoundsCase { "AppendedId3v2",
            Audio + Id3v2Tag(30, 0x10) + Bytes { '3', 'D', 'I', 3, 0, 0x10, 0, 0, 0, 30 }, 0, 0, 50 },
        // A footer whose size reaches before the file's start is no tag.
        BoundsCase { "ApeLargerThanFile", Audio + ApeTag(10, false, 100000), 0, 0, 0 },
        BoundsCase { "LyricsWithoutBegin", Audio + TextBytes("000010LYRICS200"), 0, 0, 0 },
        // A tag at the end never reaches into the leading tag.
        BoundsCase { "RecordInsideLeadingTag", Id3v2Header(200) + Fill(72) + Id3v1Record(), 210, 210, 0 },
        BoundsCase { "EmptyFile", {}, 0, 0, 0 }),
    [](const testing::TestParamInfo<BoundsCase> &info) { return std::string(info.param.name); });

} // namespace
