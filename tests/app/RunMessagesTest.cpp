/*
 * Checks the text of the end-of-run list of files that failed. The list is a heading with the
 * count, one line per file up to twenty, then a single line counting the rest.
 */
#include "RunMessages.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FailedFilesCase
{
    const char *name;
    int files;
    // Heading + up to 20 file lines + one line for the rest once more than 20 fail; e.g. 25 files
    // give 1 + 20 + 1 = 22.
    int lines; // the heading included
    const char *lastLine;
};

void PrintTo(const FailedFilesCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedFilesMessageTest : public testing::TestWithParam<FailedFilesCase>
{
};

TEST_P(FailedFilesMessageTest, ListsAtMostTwentyFilesThenCountsTheRest)
{
    const FailedFilesCase &c = GetParam();
    std::vector<FailedFile> files;
    // Odd-numbered files get one reason and even ones the other, so the first file line always
    // carries the odd reason and file 20 the even one.
    for (int i = 1; i <= c.files; ++i)
        files.push_back({ QStringLiteral("歌 %1.mp3").arg(i), i % 2 == 0 ? "结果太短" : "文件不存在" });
    const QStringList lines = FailedFilesMessage(files).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines.front(), QStringLiteral("以下 %1 个文件未能调整大小：").arg(c.files));
    EXPECT_EQ(lines[1], "歌 1.mp3：文件不存在");
    EXPECT_EQ(lines.back(), QString::fromUtf8(c.lastLine));
}

INSTANTIATE_TEST_SUITE_P(Counts, FailedFilesMessageTest,
    testing::Values(FailedFilesCase { "One", 1, 2, "歌 1.mp3：文件不存在" },
        FailedFilesCase { "Twenty", 20, 21, "歌 20.mp3：结果太短" },
        FailedFilesCase { "TwentyOne", 21, 22, "……以及另外 1 个文件" },
        FailedFilesCase { "TwentyFive", 25, 22, "……以及另外 5 个文件" }),
    [](const testing::TestParamInfo<FailedFilesCase> &info) { return info.param.name; });

} // namespace
