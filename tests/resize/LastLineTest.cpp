/*
 * Runs a table of streams through LastLine. Each case feeds its pieces in order, as reads from a
 * pipe would arrive, to a LastLine built with the case's limit. It then compares text() with the
 * expected line and checks that clear() empties it. The table expects '\n' and '\r' both to end a
 * line, empty and blank lines to leave the kept line alone, and surrounding blanks and tabs to be
 * trimmed. An over-long line keeps only its first limit bytes, even when it is split across
 * pieces.
 */
#include "LastLine.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct LastLineCase
{
    const char *name;
    std::vector<std::string> pieces; // fed one after the other, as a pipe hands them over
    std::string expected;
    std::size_t limit = LastLine::DefaultLimit;
};

void PrintTo(const LastLineCase &c, std::ostream *os)
{
    *os << c.name;
}

class LastLineTest : public testing::TestWithParam<LastLineCase>
{
};

TEST_P(LastLineTest, KeepsTheLastLineThatHoldsText)
{
    const LastLineCase &c = GetParam();
    LastLine line(c.limit);
    for (const std::string &piece : c.pieces)
        line.append(piece);
    EXPECT_EQ(line.text(), c.expected);
    line.clear();
    EXPECT_EQ(line.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Streams, LastLineTest,
    testing::Values(LastLineCase { "Nothing", {}, "" }, LastLineCase { "OneEndedLine", { "done\n" }, "done" },
        LastLineCase { "CarriageReturnEndsALine", { "one\ntwo\r" }, "two" },
        LastLineCase { "ProgressOverwrittenByAMessage", { " 1%\r 2%\r 3%\rCan't open\n" }, "Can't open" },
        LastLineCase { "EmptyAndBlankLinesDoNotCount", { "message\n\r\n  \t\r\n" }, "message" },
        LastLineCase { "UnendedLineCounts", { "a\nb" }, "b" },
        LastLineCase { "BlankUnendedLineDoesNot", { "a\n   " }, "a" },
        LastLineCase { "LineSplitAcrossPieces", { "wri", "ting do", "ne\r", "\n" }, "writing done" },
        LastLineCase { "Trimmed", { "\t  padded text \t\n" }, "padded text" },
        LastLineCase { "LongLineKeepsItsStart", { "0123456789abc\n" }, "01234567", 8 },
        LastLineCase { "LongLineAcrossPiecesKeepsItsStart", { "ab", "cdef", "gh\n" }, "abcd", 4 },
        LastLineCase { "LineAfterALongOneIsWhole", { "abcdefgh\nxyz" }, "xyz", 4 }),
    [](const testing::TestParamInfo<LastLineCase> &info) { return info.param.name; });

} // namespace
