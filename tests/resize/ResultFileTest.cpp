// The temporary a result is written into, and how it takes the result's name, against whatever
// already lies under that name.
#include "ResultFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const Bytes NewResult = TextBytes("new result");
const Bytes Other = TextBytes("someone else's file");

struct OccupantCase
{
    const char *name;
    // Puts something under the result name; `other` is an unrelated file it may point to.
    std::function<void(const fs::path &result, const fs::path &other)> place;
    bool commits;
};

void PrintTo(const OccupantCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResultNameTest : public testing::TestWithParam<OccupantCase>
{
protected:
    TempDir dir;
    fs::path result = dir / "song.lite.mp3";
    fs::path other = dir / "other.mp3";
};

TEST_P(ResultNameTest, CommitReplacesTheNameAndNeverWritesThroughIt)
{
    WriteBytes(other, Other);
    GetParam().place(result, other);
    const auto before = fs::symlink_status(result).type();

    ResultFile file(result);
    ASSERT_TRUE(file.created());
    WriteBytes(file.temporary(), NewResult);
    EXPECT_EQ(file.commit(), GetParam().commits);

    EXPECT_EQ(ReadBytes(other), Other) << "a file the name pointed to is never written";
    if (GetParam().commits) {
        EXPECT_EQ(fs::symlink_status(result).type(), fs::file_type::regular);
        EXPECT_EQ(ReadBytes(result), NewResult);
        EXPECT_FALSE(fs::exists(file.temporary()));
    } else {
        EXPECT_EQ(fs::symlink_status(result).type(), before) << "left as it was";
        file.discard();
    }
    // Nothing is left but the result name and the other file: no temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_P(ResultNameTest, DiscardLeavesTheNameAlone)
{
    WriteBytes(other, Other);
    GetParam().place(result, other);
    const auto before = fs::symlink_status(result).type();
    {
        ResultFile file(result);
        ASSERT_TRUE(file.created());
        WriteBytes(file.temporary(), NewResult);
        file.discard();
        EXPECT_FALSE(fs::exists(file.temporary()));
    }
    EXPECT_EQ(fs::symlink_status(result).type(), before);
    EXPECT_EQ(ReadBytes(other), Other);
    if (before == fs::file_type::regular && !fs::equivalent(result, other)) {
        EXPECT_EQ(ReadBytes(result), TextBytes("earlier result"));
    }
}

const OccupantCase occupantCases[] = {
    { "Nothing", [](const fs::path &, const fs::path &) {}, true },
    { "EarlierResult",
        [](const fs::path &r, const fs::path &) { WriteBytes(r, TextBytes("earlier result")); }, true },
    { "ReadOnlyEarlierResult",
        [](const fs::path &r, const fs::path &) {
            WriteBytes(r, TextBytes("earlier result"));
            fs::permissions(r, fs::perms::owner_read);
        },
        true },
    { "LinkToAnotherFile", [](const fs::path &r, const fs::path &o) { fs::create_symlink(o, r); }, true },
    { "DanglingLink",
        [](const fs::path &r, const fs::path &o) { fs::create_symlink(o.string() + ".gone", r); }, true },
    { "HardLinkToAnotherFile", [](const fs::path &r, const fs::path &o) { fs::create_hard_link(o, r); },
        true },
    { "Fifo", [](const fs::path &r, const fs::path &) { ASSERT_EQ(::mkfifo(r.c_str(), 0644), 0); }, true },
    { "EmptyFolder", [](const fs::path &r, const fs::path &) { fs::create_directory(r); }, false },
};

INSTANTIATE_TEST_SUITE_P(Occupants, ResultNameTest, testing::ValuesIn(occupantCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResultFileTest, TemporaryIsHiddenUniqueAndBesideTheResult)
{
    TempDir dir;
    const fs::path result = dir / "a song.lite.mp3";
    ResultFile first(result);
    ResultFile second(result);
    ASSERT_TRUE(first.created());
    ASSERT_TRUE(second.created());
    EXPECT_NE(first.temporary(), second.temporary());
    for (const ResultFile *file : { &first, &second }) {
        EXPECT_EQ(file->temporary().parent_path(), dir.path());
        const std::string name = file->temporary().filename().string();
        EXPECT_TRUE(name.starts_with(".a song.lite.mp3.")) << name;
        EXPECT_TRUE(name.ends_with(".part")) << name;
        EXPECT_EQ(fs::status(file->temporary()).type(), fs::file_type::regular);
    }
    EXPECT_FALSE(fs::exists(result));
}

TEST(ResultFileTest, UncommittedTemporaryGoesWithTheObject)
{
    TempDir dir;
    fs::path temporary;
    {
        ResultFile file(dir / "x.lite.mp3");
        temporary = file.temporary();
        WriteBytes(temporary, NewResult);
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(ResultFileTest, FolderWithoutWritePermissionGivesNoTemporary)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    TempDir dir;
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ResultFile file(dir / "locked" / "x.lite.mp3");
    EXPECT_FALSE(file.created());
    EXPECT_FALSE(file.commit());
}

} // namespace
