/*
 * Checks IniDocument through three tables of cases, each instantiated as its own named googletest
 * case. Find must match section and key names ignoring ASCII case and surrounding blanks, trim
 * values, and return nothing for an absent key but an empty string for an empty one. Set must edit
 * only the line it targets, or insert where the table shows, keeping spelling, spacing, line
 * endings and a byte order mark. For any name or value that would read back as other syntax, Set
 * must return false and change nothing.
 */
#include "IniDocument.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// ---- reading ----------------------------------------------------------------------------------

struct FindCase
{
    const char *name;
    std::string_view text;
    std::string_view section;
    std::string_view key;
    // An empty optional means Find reports no key at all. An empty string means the key is present
    // with an empty value, as in EmptyValueIsPresent.
    std::optional<std::string_view> expected;
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniDocumentFind : public testing::TestWithParam<FindCase>
{
};

// Find's result is compared as a std::optional, so a missing key and an empty value count as
// different outcomes.
TEST_P(IniDocumentFind, FindsTheValue)
{
    const FindCase &c = GetParam();
    const IniDocument document { std::string(c.text) };
    EXPECT_EQ(document.Find(c.section, c.key), c.expected);
}

// A first key wins over a later duplicate. Sections with the same name read as one, so [S]
// supplies k after [s] lacked it. "[b" without ']' opens no section, leaving k in [a]. A key above
// every header is not found, even under the empty section name. Only ASCII letters fold, so "É"
// and "é" differ.
const FindCase findCases[] = {
    { "Plain", "[常规]\n品质=7\n", "常规", "品质", "7" },
    { "AsciiCaseIgnored", "[General]\nQuality=7\n", "GENERAL", "quality", "7" },
    { "NonAsciiComparedExactly", "[É]\nk=1\n", "é", "k", std::nullopt },
    { "RequestedNamesWithTrailingBlanks", "[设置]\n优先级=2\n", "设置    ", "优先级  ", "2" },
    { "StoredNamesWithBlanks", "[ 常规   ]\n\t品质    = 3\n", "常规", "品质", "3" },
    { "BothWithBlanks", "[常规   ]\n品质   =4\n", "常规   ", "品质   ", "4" },
    { "ValueBlanksTrimmed", "[s]\nk = \t a b \t\n", "s", "k", "a b" },
    { "ValueKeepsLaterEquals", "[s]\nk=a=b\n", "s", "k", "a=b" },
    { "EmptyValueIsPresent", "[s]\nk=\n", "s", "k", "" },
    { "CrLfEndings", "[s]\r\nk=v\r\nx=1\r\n", "s", "k", "v" },
    { "LastLineWithoutEnding", "[s]\nk=v", "s", "k", "v" },
    { "ByteOrderMarkSkipped", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v" },
    { "FirstOfDuplicateKeysWins", "[s]\nk=1\nk=2\n", "s", "k", "1" },
    { "DuplicateSectionsReadAsOne", "[s]\na=1\n[t]\nk=0\n[S]\nk=2\n", "s", "k", "2" },
    { "KeyInAnotherSection", "[a]\nk=1\n[b]\nx=2\n", "b", "k", std::nullopt },
    { "MissingSection", "[a]\nk=1\n", "b", "k", std::nullopt },
    { "MissingKey", "[a]\nk=1\n", "a", "x", std::nullopt },
    { "KeyBeforeAnySection", "k=1\n[s]\n", "", "k", std::nullopt },
    { "CommentsAreNoKeys", "[s]\n;k=1\n  #k=2\nk=3\n", "s", "k", "3" },
    { "LineWithoutEqualsIgnored", "[s]\nk\nk=5\n", "s", "k", "5" },
    { "TextAfterSectionIgnored", "[s] ; main\nk=1\n", "s", "k", "1" },
    { "BracketLineWithoutCloseIsNoSection", "[a]\n[b\nk=1\n", "a", "k", "1" },
    { "EmptyText", "", "s", "k", std::nullopt },
};

// Names each instance after its case so a failure points at the table row.
INSTANTIATE_TEST_SUITE_P(Cases, IniDocumentFind, testing::ValuesIn(findCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- editing ----------------------------------------------------------------------------------

struct SetCase
{
    const char *name;
    std::string_view before;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    // The whole expected text after the edit, compared byte for byte.
    std::string_view after;
};

void PrintTo(const SetCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniDocumentSet : public testing::TestWithParam<SetCase>
{
};

// Each case checks both the edit and the round trip. No value here has surrounding blanks, which
// Find would trim away.
TEST_P(IniDocumentSet, EditsOnlyItsLine)
{
    const SetCase &c = GetParam();
    IniDocument document { std::string(c.before) };
    ASSERT_TRUE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.text(), c.after);
    EXPECT_EQ(document.Find(c.section, c.key), c.value);
}

// An existing value is replaced after the key's own spelling and spacing, e.g. "  Key = 1  "
// becomes "  Key = 20". A new key follows the last key of the first matching section, ahead of
// comments and blank lines. A new section goes at the end with trimmed names. Inserted lines end
// like the first line, hence CRLF after an LF line. A missing final line ending is added before
// appending.
const SetCase setCases[] = {
    { "ReplacesValueInPlace", "; note\n[s]\nk=1\nother=2\n\n", "s", "k", "9",
        "; note\n[s]\nk=9\nother=2\n\n" },
    { "KeepsSpellingSpacingAndCrLf", "[S]\r\n  Key = 1  \r\nx=1\r\n", "s", "key", "20",
        "[S]\r\n  Key = 20\r\nx=1\r\n" },
    { "ReplacesWithEmptyValue", "[s]\nk = 1\n", "s", "k", "", "[s]\nk =\n" },
    { "ReplacesInLastLineWithoutEnding", "[s]\nk=1", "s", "k", "22", "[s]\nk=22" },
    { "MatchesNamesWithBlanks", "[常规]\n品质=0\n", "常规   ", "品质   ", "5", "[常规]\n品质=5\n" },
    { "NewKeyAfterLastKeyOfSection", "[a]\nx=1\n; about b\n\n[b]\ny=2\n", "a", "z", "3",
        "[a]\nx=1\nz=3\n; about b\n\n[b]\ny=2\n" },
    { "NewKeyInEmptySection", "[a]\n[b]\n", "a", "k", "1", "[a]\nk=1\n[b]\n" },
    { "NewKeyAfterLastLineWithoutEnding", "[a]\nx=1", "a", "k", "2", "[a]\nx=1\nk=2\n" },
    { "NewKeyStoredWithoutBlanks", "[设置    ]\n", "设置", " AddFiles ", "1", "[设置    ]\nAddFiles=1\n" },
    { "NewSectionAtEnd", "[a]\nx=1\n", "常规   ", "品质   ", "5", "[a]\nx=1\n[常规]\n品质=5\n" },
    { "NewSectionWithCrLf", "[a]\r\nx=1\r\n", "b", "k", "1", "[a]\r\nx=1\r\n[b]\r\nk=1\r\n" },
    { "NewSectionAfterLastLineWithoutEnding", "[a]\nx=1", "b", "k", "1", "[a]\nx=1\n[b]\nk=1\n" },
    { "NewSectionInEmptyText", "", "s", "k", "v", "[s]\nk=v\n" },
    { "NewLinesEndLikeTheFirstLine", "[a]\r\nx=1\n", "a", "k", "1", "[a]\r\nx=1\nk=1\r\n" },
    { "KeyBeforeAnySectionUntouched", "k=0\n[s]\n", "s", "k", "1", "k=0\n[s]\nk=1\n" },
    { "CommentedKeyUntouched", "[s]\n;k=0\n", "s", "k", "1", "[s]\nk=1\n;k=0\n" },
    { "FirstOfDuplicateKeysEdited", "[s]\nk=1\nk=2\n", "s", "k", "5", "[s]\nk=5\nk=2\n" },
    { "KeyInDuplicateSectionEdited", "[s]\na=1\n[t]\n[s]\nk=2\n", "s", "k", "5",
        "[s]\na=1\n[t]\n[s]\nk=5\n" },
    { "NewKeyGoesToFirstOfDuplicateSections", "[s]\na=1\n[s]\nb=2\n", "s", "k", "5",
        "[s]\na=1\nk=5\n[s]\nb=2\n" },
    { "ByteOrderMarkKept", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "2", "\xEF\xBB\xBF[s]\nk=2\n" },
    { "ValueThatLooksLikeSyntax", "[s]\n", "s", "k", "; [x] #=y", "[s]\nk=; [x] #=y\n" },
    { "UnicodeFolderPath", "", "常规   ", "目录", "/home/用户/音乐/", "[常规]\n目录=/home/用户/音乐/\n" },
};

INSTANTIATE_TEST_SUITE_P(Cases, IniDocumentSet, testing::ValuesIn(setCases),
    [](const auto &info) { return std::string(info.param.name); });

// A value's surrounding blanks are not part of it when read, so they do not survive a round trip.
TEST(IniDocument, ValueBlanksAreLostOnReading)
{
    // A default-constructed document starts empty, so Set creates both the section and the key.
    IniDocument document;
    ASSERT_TRUE(document.Set("s", "k", "  padded  "));
    EXPECT_EQ(document.text(), "[s]\nk=  padded  \n");
    EXPECT_EQ(document.Find("s", "k"), "padded");
}

// ---- what cannot be stored --------------------------------------------------------------------

struct RefusedCase
{
    const char *name;
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniDocumentRefuses : public testing::TestWithParam<RefusedCase>
{
};

// Every case starts from the same two lines, and a refusal must leave them byte for byte as they
// were.
TEST_P(IniDocumentRefuses, LeavesTheTextUnchanged)
{
    const RefusedCase &c = GetParam();
    const std::string before = "[s]\nk=1\n";
    IniDocument document(before);
    EXPECT_FALSE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.text(), before);
}

// Each input would change the structure if written. A line break starts a new line, so the value
// "a\n[x]\ny=1" would add a section. A ']' would close the header early, and '=' would move the
// key's split. A key starting with '[', ';', or '#' after blanks would read back as a header or a
// comment.
const RefusedCase refusedCases[] = {
    { "LineFeedInValue", "s", "k", "a\n[x]\ny=1" },
    { "CarriageReturnInValue", "s", "k", "a\rb" },
    { "LineBreakInKey", "s", "k\nz", "1" },
    { "LineBreakInSection", "s\n", "k", "1" },
    { "CloseBracketInSection", "a]b", "k", "1" },
    { "EqualsInKey", "s", "k=x", "1" },
    { "KeyReadAsSection", "s", "[k]", "1" },
    { "KeyReadAsSemicolonComment", "s", ";k", "1" },
    { "KeyReadAsHashComment", "s", " #k", "1" },
};

INSTANTIATE_TEST_SUITE_P(Cases, IniDocumentRefuses, testing::ValuesIn(refusedCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
