// The walk over the ID3v2 tags at the start of a file, under the frame search's rule and the tag
// rewrite's, on the same layouts.
#include "LeadingTags.h"
#include "SpanBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A tag header: "ID3", version, revision 0, flags, then the size bytes as given.
Bytes Header(std::uint8_t version, std::uint8_t flags, std::array<std::uint8_t, 4> size)
{
    return Bytes { 'I', 'D', '3', version, 0, flags, size[0], size[1], size[2], size[3] };
}

// A whole tag of `body` bytes (below 128, so one size byte holds it) and a footer when given.
Bytes Tag(std::uint8_t version, std::uint8_t flags, std::uint8_t body)
{
    return Header(version, flags, { 0, 0, 0, body }) + Fill(body, 0x20);
}

Bytes Footer(std::uint8_t body)
{
    return Bytes { '3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, body };
}

const Bytes Audio = Fill(64, 0x55);

struct WalkCase
{
    const char *name;
    Bytes file;
    std::int64_t declaredEnd; // under LeadingTagRule::Declared
    std::int64_t presentEnd; // under LeadingTagRule::Present
    std::int64_t firstTagBytes; // under LeadingTagRule::Declared
};

void PrintTo(const WalkCase &c, std::ostream *os)
{
    *os << c.name;
}

class LeadingTagsTest : public testing::TestWithParam<WalkCase>
{
};

TEST_P(LeadingTagsTest, EndsWhereEachRuleSaysTheAudioStarts)
{
    const WalkCase &c = GetParam();
    SpanBytes declaredBytes(c.file);
    const LeadingTags declared = FindLeadingTags(declaredBytes, LeadingTagRule::Declared);
    EXPECT_EQ(declared.end, c.declaredEnd);
    EXPECT_EQ(declared.firstTagBytes, c.firstTagBytes);

    SpanBytes presentBytes(c.file);
    EXPECT_EQ(FindLeadingTags(presentBytes, LeadingTagRule::Present).end, c.presentEnd);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LeadingTagsTest,
    testing::Values(WalkCase { "NoTag", Audio, 0, 0, 0 }, WalkCase { "EmptyFile", {}, 0, 0, 0 },
        WalkCase { "HeaderCutShort", Bytes { 'I', 'D', '3', 3, 0 }, 0, 0, 0 },
        WalkCase { "OneTag", Tag(3, 0, 100) + Audio, 110, 110, 110 },
        WalkCase { "TagEndsWithTheFile", Tag(3, 0, 100), 110, 110, 110 },
        WalkCase { "FooterThere", Tag(4, 0x10, 100) + Footer(100) + Audio, 120, 120, 110 },
        // An encoder copied the tag and left its footer out: only the rewrite keeps the audio whole.
        WalkCase { "FooterFlagWithoutFooter", Tag(4, 0x10, 100) + Audio, 120, 110, 110 },
        // Only ID3v2.4 has footers; the flag means nothing to the rewrite in an older tag.
        WalkCase { "FooterFlagInVersion3", Tag(3, 0x10, 100) + Footer(100) + Audio, 120, 110, 110 },
        WalkCase { "FooterCutByTheEnd", Tag(4, 0x10, 100) + Bytes { '3', 'D', 'I', 4, 0 }, 0, 110, 0 },
        WalkCase { "TagsOneAfterTheOther", Tag(3, 0, 50) + Tag(4, 0, 60) + Audio, 130, 130, 60 },
        WalkCase { "GapBetweenTags", Tag(3, 0, 50) + Fill(1) + Tag(4, 0, 60) + Audio, 60, 60, 60 },
        WalkCase { "SecondTagPastTheEnd", Tag(3, 0, 50) + Header(3, 0, { 0, 6, 0, 0 }) + Audio, 60, 60, 60 },
        WalkCase { "TagPastTheEnd", Header(3, 0, { 0, 6, 0, 0 }) + Audio, 0, 0, 0 },
        // Headers the format does not allow: the search takes no tag, the reader (and so the
        // rewrite) reads one, its size bytes used whole.
        WalkCase { "VersionFF", Header(0xFF, 0, { 0, 0, 0, 100 }) + Fill(100) + Audio, 0, 110, 0 },
        WalkCase { "SizeByteWithTopBit", Header(3, 0, { 0, 0, 1, 0x85 }) + Fill(261) + Audio, 0,
            10 + 128 + 133, 0 }),
    [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

TEST(Id3v2DeclaredSizeTest, ReadsHeadersAndFootersAsTheFormatDefinesThem)
{
    EXPECT_EQ(Id3v2DeclaredSize(Header(4, 0, { 1, 2, 3, 4 }), "ID3"), (1 << 21) + (2 << 14) + (3 << 7) + 4);
    EXPECT_EQ(Id3v2DeclaredSize(Footer(100), "3DI"), 100);
    EXPECT_EQ(Id3v2DeclaredSize(Footer(100), "ID3"), -1);
    EXPECT_EQ(Id3v2DeclaredSize(Header(4, 0, { 0, 0, 0x80, 0 }), "ID3"), -1);
    EXPECT_EQ(Id3v2DeclaredSize(Bytes { 'I', 'D', '3', 4, 0xFF, 0, 0, 0, 0, 1 }, "ID3"), -1);
    EXPECT_EQ(Id3v2DeclaredSize(Bytes { 'I', 'D', '3', 4, 0, 0, 0, 0, 1 }, "ID3"), -1);
}

} // namespace
