/*
 * Checks the table that turns an 8-bit genre code into its name and back. It covers sample entries
 * in both directions, a round trip over every code below Count, and the answers for codes past the
 * table and for unknown names.
 */
#include "GenreNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct GenreCase
{
    std::uint8_t code;
    const char *name;
};

// The code is widened to int so it prints as a number, not as a character.
void PrintTo(const GenreCase &c, std::ostream *os)
{
    *os << int { c.code } << ' ' << c.name;
}

class GenreNamesTest : public testing::TestWithParam<GenreCase>
{
};

TEST_P(GenreNamesTest, NameAndCodeMatchBothWays)
{
    EXPECT_EQ(GenreNames::Name(GetParam().code), GetParam().name);
    EXPECT_EQ(GenreNames::Code(GetParam().name), GetParam().code);
}

// The ends of both parts of the list and the entries whose spelling is easy to "correct".
INSTANTIATE_TEST_SUITE_P(Table, GenreNamesTest,
    testing::Values(GenreCase { 0, "Blues" }, GenreCase { 17, "Rock" }, GenreCase { 40, "Alt. Rock" },
        GenreCase { 79, "Hard Rock" }, GenreCase { 80, "Folk" }, GenreCase { 81, "Folk/Rock" },
        GenreCase { 127, "Drum & Bass" }, GenreCase { 132, "BritPop" }, GenreCase { 141, "Cristian Rock" },
        GenreCase { 146, "JPop" }, GenreCase { 147, "Synthpop" }),
    [](const auto &info) { return "Code" + std::to_string(info.param.code); });

// Code(Name(code)) must give the same code back for every entry. If two entries shared one name,
// the lookup would return only one of their codes, so at least one of them would fail.
TEST(GenreNamesTableTest, EveryCodeHasItsOwnName)
{
    for (unsigned code = 0; code < GenreNames::Count; ++code) {
        SCOPED_TRACE(code);
        const std::string_view name = GenreNames::Name(static_cast<std::uint8_t>(code));
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(GenreNames::Code(name), code) << "a name may appear only once";
    }
}

// 255 means no genre. Matching is exact: a different case, a trailing blank or the spelling
// "Christian Rock" finds nothing, because the table has "Cristian Rock" at 141. Code 148 already
// lies past the table.
TEST(GenreNamesTableTest, CodesPastTheTableAndUnknownNamesAreNoGenre)
{
    EXPECT_EQ(GenreNames::Name(148), "");
    EXPECT_EQ(GenreNames::Name(255), "");
    EXPECT_EQ(GenreNames::Code(""), 255);
    EXPECT_EQ(GenreNames::Code("rock"), 255);
    EXPECT_EQ(GenreNames::Code("Rock "), 255);
    EXPECT_EQ(GenreNames::Code("Christian Rock"), 255);
}

} // namespace
