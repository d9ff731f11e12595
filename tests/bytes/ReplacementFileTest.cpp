// A new file that takes a target's place only once complete, against what can go wrong on the way.
#include "ReplacementFile.h"
#include "FileGuards.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Old and New differ in content and in length, so the target shows at once which one it holds.
const Bytes Old = TextBytes("old settings\n");
const Bytes New = Fill(1000, 'n');

// Counts everything in the folder, links and subfolders included, to catch temporaries left
// behind.
std::size_t Entries(const fs::path &folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacementFileTest, CommitPutsTheNewFileInPlaceWithTheOldOnesPermissions)
{
    TempDir dir;
    const fs::path target = dir / "song.mp3";
    WriteBytes(target, Old);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    struct stat original = {};
    ASSERT_EQ(::stat(target.c_str(), &original), 0);

    // The temporary's name lies between the prefix and the suffix, and the file is created with
    // owner read and write only.
    ReplacementFile file(target, ".song.mp3.", ".new", S_IRUSR | S_IWUSR);
    ASSERT_TRUE(file.isOpen());
    // Opening the replacement changes nothing at the target.
    EXPECT_EQ(ReadBytes(target), Old) << "untouched until the commit";
    // Written in two parts, of 400 and 600 bytes, so that a second write must append to the first.
    ASSERT_TRUE(file.write(Bytes(New.begin(), New.begin() + 400)));
    ASSERT_TRUE(file.write(Bytes(New.begin() + 400, New.end())));
    // The stat of the old file is handed over; afterwards the target has 0640 although the file
    // was created with owner read and write only.
    ASSERT_TRUE(file.takeOver(original));
    ASSERT_TRUE(file.commit());

    EXPECT_EQ(ReadBytes(target), New);
    struct stat replaced = {};
    ASSERT_EQ(::stat(target.c_str(), &replaced), 0);
    EXPECT_EQ(replaced.st_mode & 07777, 0640u);
    // A different inode shows that the target's name now points to the new file.
    EXPECT_NE(replaced.st_ino, original.st_ino) << "a new file, not the old one written over";
    EXPECT_EQ(Entries(dir.path()), 1u) << "no temporary left";
}

TEST(ReplacementFileTest, UniqueTemporariesLieBesideTheTargetUnderTheirOwnNames)
{
    TempDir dir;
    const fs::path target = dir / "brimtoller.ini";
    const ReplacementFile first(target, "brimtoller.ini.tmp-", "", 0666);
    const ReplacementFile second(target, "brimtoller.ini.tmp-", "", 0666);
    ASSERT_TRUE(first.isOpen());
    ASSERT_TRUE(second.isOpen());
    EXPECT_NE(first.temporary(), second.temporary());
    for (const ReplacementFile *file : { &first, &second }) {
        EXPECT_EQ(file->temporary().parent_path(), dir.path());
        const std::string name = file->temporary().filename().string();
        EXPECT_TRUE(name.starts_with("brimtoller.ini.tmp-")) << name;
        // The name is the prefix, then six more characters, then the empty suffix.
        EXPECT_EQ(name.size(), std::string("brimtoller.ini.tmp-").size() + 6) << name;
    }
    // Making temporaries alone does not create the target.
    EXPECT_FALSE(fs::exists(target));
}

struct FailureCase
{
    const char *name;
    // Sets up the folder around `target` (which holds Old unless the case changes it); what it
    // returns is held while the new file is written.
    std::function<std::shared_ptr<void>(const fs::path &target, const fs::path &temporary)> prepare;
    // Whether the new file is committed at all.
    bool commit;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplacementFailureTest : public testing::TestWithParam<FailureCase>
{
};

// Whatever fails, the target stays as it was and nothing else is left in the folder.
TEST_P(ReplacementFailureTest, LeavesTheTargetAndNoTemporary)
{
    TempDir dir;
    const fs::path target = dir / "song.mp3";
    const fs::path temporary = dir / "song.mp3~";
    WriteBytes(target, Old);
    // Records what, if anything, the case put under the temporary's name, so that the test can
    // check it is still there afterwards.
    std::optional<fs::file_type> temporaryBefore;
    std::size_t entries = 0;
    {
        const std::shared_ptr<void> condition = GetParam().prepare(target, temporary);
        if (fs::exists(fs::symlink_status(temporary)))
            temporaryBefore = fs::symlink_status(temporary).type();
        // Counted after prepare, so whatever the case created counts as expected.
        entries = Entries(dir.path());
        // Here the temporary's path is given outright rather than built from a prefix and a
        // suffix.
        ReplacementFile file(target, temporary, S_IRUSR | S_IWUSR);
        // Because of short-circuiting, commit runs only when the write succeeded and the case
        // commits. In every case the chain as a whole must fail.
        EXPECT_FALSE(file.write(New) && GetParam().commit && file.commit());
    }
    EXPECT_EQ(Entries(dir.path()), entries) << "nothing is left behind";
    // In TargetIsAFolder the target is not a regular file, so only the folder's entry count and
    // the temporary are checked.
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(ReadBytes(target), Old);
    }
    if (temporaryBefore) {
        EXPECT_EQ(fs::symlink_status(temporary).type(), *temporaryBefore) << "what was there stays";
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << "the temporary goes";
    }
}

INSTANTIATE_TEST_SUITE_P(Conditions, ReplacementFailureTest,
    testing::Values(FailureCase { "NotCommitted",
                        [](const fs::path &, const fs::path &) { return std::shared_ptr<void>(); }, false },
        FailureCase { "TargetIsAFolder",
            [](const fs::path &target, const fs::path &) {
                // The target becomes a folder that is not empty, which cannot be replaced by a
                // file.
                fs::remove(target);
                fs::create_directory(target);
                WriteBytes(target / "keep.txt", TextBytes("keep"));
                return std::shared_ptr<void>();
            },
            true },
        FailureCase { "DiskFull",
            [](const fs::path &, const fs::path &) {
                // A limit of 100 bytes is below New's 1000, so writing the new file fails.
                return std::shared_ptr<void>(std::make_shared<FileSizeLimit>(100));
            },
            true },
        FailureCase { "TemporaryNameIsAFolder",
            [](const fs::path &, const fs::path &temporary) {
                fs::create_directory(temporary);
                return std::shared_ptr<void>();
            },
            true },
        FailureCase { "TemporaryNameIsALink",
            [](const fs::path &target, const fs::path &temporary) {
                // A link to the target under the temporary's name: writing through it would change
                // the target, which must stay Old.
                fs::create_symlink(target, temporary);
                return std::shared_ptr<void>();
            },
            true }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace
