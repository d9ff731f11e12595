/*
 * Tests ExpandDroppedPaths, which turns dropped paths into the files to add, and HasMp3Extension,
 * which decides what counts as an mp3 name. The fixture writes tiny files into a TempDir and
 * reports results relative to it, so each case compares short names. Cases cover folder order,
 * links, pipes and devices, unreadable folders, a folder crowded with other files, and cancelling
 * through the progress callback.
 */
#include "DroppedFiles.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DroppedFilesTest : public testing::Test
{
protected:
    // Each file holds only the text "ID3"; parent folders are made as needed.
    fs::path file(const std::string &relative)
    {
        const fs::path path = dir / relative;
        fs::create_directories(path.parent_path());
        WriteBytes(path, TextBytes("ID3"));
        return path;
    }
    /// The found paths relative to the temporary folder.
    std::vector<std::string> relative(const std::vector<fs::path> &paths) const
    {
        std::vector<std::string> names;
        for (const fs::path &path : paths)
            names.push_back(path.lexically_relative(dir.path()).string());
        return names;
    }
    // Prefixes each dropped name with the temporary folder, expands, and strips the prefix again
    // from each result.
    std::vector<std::string> expand(const std::vector<std::string> &dropped)
    {
        std::vector<fs::path> paths;
        for (const std::string &name : dropped)
            paths.push_back(dir / name);
        return relative(ExpandDroppedPaths(paths));
    }

    TempDir dir;
};

TEST_F(DroppedFilesTest, AFolderGivesItsMp3FilesInAnyCaseSortedByFullPath)
{
    // "m/mp3" has no dot and is left out, while "m/.mp3" ends in ".mp3" and is kept;
    // "song.mp3.bak" and "x.mp4" are not mp3 names.
    for (const char *name : { "m/b.mp3", "m/A.MP3", "m/c.Mp3", "m/sub/a.mp3", "m/sub-x.mp3", "m/sub.mp3",
             "m/sub/deeper/z.mP3", "m/notes.txt", "m/cover.jpg", "m/song.mp3.bak", "m/mp3", "m/.mp3",
             "m/x.mp4", "m/歌曲.mp3", "m/ｚ.mp3", "m/𝄞.mp3" })
        file(name);
    // A folder named like an mp3 is not a file and is left out.
    fs::create_directories(dir / "m" / "empty.mp3"); // a folder, whatever its name

    // Byte order of UTF-8 is code-point order: "-" < "." < "/" and U+FF5A before U+1D11E (which a
    // comparison of UTF-16 units would put first).
    EXPECT_EQ(expand({ "m" }),
        (std::vector<std::string> { "m/.mp3", "m/A.MP3", "m/b.mp3", "m/c.Mp3", "m/sub-x.mp3", "m/sub.mp3",
            "m/sub/a.mp3", "m/sub/deeper/z.mP3", "m/歌曲.mp3", "m/ｚ.mp3", "m/𝄞.mp3" }));
}

TEST_F(DroppedFilesTest, FilesStandForThemselvesInTheOrderDropped)
{
    file("a/one.mp3");
    file("b/two.mp3");
    file("b/three.mp3");
    file("c/notes.txt");
    // notes.txt is kept because it was dropped by name; gone.mp3 does not exist and is left out.
    EXPECT_EQ(expand({ "b/two.mp3", "a", "c/notes.txt", "gone.mp3", "b/three.mp3" }),
        (std::vector<std::string> { "b/two.mp3", "a/one.mp3", "c/notes.txt", "b/three.mp3" }))
        << "a dropped file is added as the dialog would add it; one that vanished is left out";
}

TEST_F(DroppedFilesTest, LinksToFilesCountLinksToFoldersAreNotFollowed)
{
    const fs::path real = file("elsewhere/real.mp3");
    file("elsewhere/inner/deep.mp3");
    file("m/own.mp3");
    fs::create_directory_symlink(dir / "elsewhere", dir / "m" / "linked");
    fs::create_symlink(real, dir / "m" / "link.mp3");
    // A dangling link leads nowhere and is left out; the link to real.mp3 is kept under its own
    // name.
    fs::create_symlink(dir / "nowhere.mp3", dir / "m" / "dangling.mp3");
    // A loop: a folder that holds a link to itself and to its parent.
    fs::create_directory_symlink(dir / "m", dir / "m" / "loop");
    fs::create_directory_symlink(dir.path(), dir / "m" / "up");
    // None of linked, loop or up is entered, so only the files directly in m are found.
    EXPECT_EQ(expand({ "m" }), (std::vector<std::string> { "m/link.mp3", "m/own.mp3" }));
    // A link to a folder that is dropped itself is followed.
    EXPECT_EQ(expand({ "m/linked" }),
        (std::vector<std::string> { "m/linked/inner/deep.mp3", "m/linked/real.mp3" }));
}

TEST_F(DroppedFilesTest, PipesAndDevicesAreLeftOut)
{
    // Opening a pipe blocks until someone writes to it; the list must never wait for that.
    file("m/a.mp3");
    ASSERT_EQ(::mkfifo((dir / "m" / "pipe.mp3").c_str(), 0600), 0);
    EXPECT_EQ(expand({ "m", "m/pipe.mp3" }), (std::vector<std::string> { "m/a.mp3" }));
    // A device dropped by name gives nothing, just as a pipe does.
    EXPECT_TRUE(ExpandDroppedPaths({ "/dev/null" }).empty());
}

TEST_F(DroppedFilesTest, AFolderThatCannotBeReadIsSkipped)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads every folder";
    file("m/a.mp3");
    file("m/locked/b.mp3");
    file("m/z/c.mp3");
    fs::permissions(dir / "m" / "locked", fs::perms::none);
    EXPECT_EQ(expand({ "m" }), (std::vector<std::string> { "m/a.mp3", "m/z/c.mp3" }));
    fs::permissions(dir / "m", fs::perms::none);
    // When m itself cannot be read, the result is empty, not an error.
    EXPECT_TRUE(expand({ "m" }).empty());
}

TEST_F(DroppedFilesTest, ManyOtherFilesAreSkippedQuickly)
{
    fs::create_directories(dir / "m" / "other");
    // 50,000 empty .wav files surround two mp3 files; the test checks only which files are found.
    for (int i = 0; i < 50000; ++i)
        WriteBytes(dir / "m" / "other" / ("f" + std::to_string(i) + ".wav"), {});
    file("m/a.mp3");
    file("m/other/zz.mp3");
    EXPECT_EQ(expand({ "m" }), (std::vector<std::string> { "m/a.mp3", "m/other/zz.mp3" }));
}

TEST_F(DroppedFilesTest, CancellingTheSearchGivesNothing)
{
    for (int i = 0; i < 20; ++i)
        file("m/" + std::to_string(i) + ".mp3");
    int asked = 0;
    // The callback gets the count found so far and returns false to stop. Calls 1 to 4 return true
    // and the fifth returns false, after which the search gives back nothing at all, not a partial
    // list.
    const auto files = ExpandDroppedPaths({ dir / "m" }, [&](int found) {
        ++asked;
        EXPECT_LE(found, 20);
        return asked < 5;
    });
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(asked, 5) << "the search stops at once";
}

struct NameCase
{
    const char *name;
    bool mp3;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class Mp3NameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(Mp3NameTest, EndsInDotMp3InAnyCase)
{
    EXPECT_EQ(HasMp3Extension(GetParam().name), GetParam().mp3);
}

// The full-width letters in "歌曲.ＭＰ３" do not make ".mp3", and a trailing blank or a later extension
// makes a name no mp3.
INSTANTIATE_TEST_SUITE_P(Names, Mp3NameTest,
    testing::Values(NameCase { "a.mp3", true }, NameCase { "A.MP3", true }, NameCase { "a.mP3", true },
        NameCase { ".mp3", true }, NameCase { "mp3", false }, NameCase { "a.mp4", false },
        NameCase { "a.mp3 ", false }, NameCase { "a_mp3", false }, NameCase { "a.np3", false },
        NameCase { "a.MP3.txt", false }, NameCase { "歌曲.ＭＰ３", false }),
    [](const testing::TestParamInfo<NameCase> &info) {
        std::string name;
        for (const char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        // The index prefix keeps test names unique: "a.mp3" and "a_mp3" both become "a_mp3" once
        // non-alphanumeric bytes are replaced.
        return std::to_string(info.index) + "_" + name;
    });

} // namespace
