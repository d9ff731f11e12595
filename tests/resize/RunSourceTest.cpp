// A run's source, opened once: what it refuses, and that what is read stays the file first opened.
#include "RunSource.h"

#include "FileIo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The bytes every case writes into "real.mp3"; a case that opens must read back exactly these from
// offset 0 and report their length as the size.
const Bytes Audio = TextBytes("tag|audio of the source");

// One row of the open table: the name used to label and print the case, a maker that sets up the
// temporary folder and returns the path to open, and the errno value the open must report.
struct OpenCase
{
    const char *name;
    // Makes what the item names, `song` in `folder`; the folder holds "real.mp3" with `Audio`.
    std::function<fs::path(const fs::path &folder)> make;
    int error; // 0: it opens and reads `Audio`
};

// Lets googletest print a case by its name alone instead of dumping the struct, which holds a
// std::function.
void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class RunSourceOpenTest : public testing::TestWithParam<OpenCase>
{
};

// Each case gets a fresh folder holding only "real.mp3". error() and isOpen() must agree, with the
// source open exactly when the error is 0, and only open cases go on to read.
TEST_P(RunSourceOpenTest, OpensOnlyARegularFile)
{
    TempDir dir;
    WriteBytes(dir / "real.mp3", Audio);
    const RunSource source(GetParam().make(dir.path()));
    EXPECT_EQ(source.error(), GetParam().error);
    EXPECT_EQ(source.isOpen(), GetParam().error == 0);
    if (!source.isOpen())
        return;
    Bytes read(Audio.size());
    EXPECT_EQ(
        ReadAt(source.descriptor(), 0, read.data(), read.size()), static_cast<std::int64_t>(Audio.size()));
    EXPECT_EQ(read, Audio);
    EXPECT_EQ(source.size(), static_cast<std::int64_t>(Audio.size()));
}

// Paths that end at "real.mp3", directly or through a link, open. Paths naming nothing fail with
// ENOENT, including a dangling link and a path that treats a file as a folder. A folder, or a link
// to one, fails with EISDIR, and a FIFO fails with EINVAL.
const OpenCase openCases[] = {
    { "RegularFile", [](const fs::path &f) { return f / "real.mp3"; }, 0 },
    { "LinkTheUserAdded",
        [](const fs::path &f) {
            fs::create_symlink("real.mp3", f / "song.mp3");
            return f / "song.mp3";
        },
        0 },
    { "LinkThroughAFolderLink",
        [](const fs::path &f) {
            // The link points at the folder itself, so "here/real.mp3" is the same file reached
            // one folder link deep.
            fs::create_directory_symlink(f, f / "here");
            return f / "here" / "real.mp3";
        },
        0 },
    { "Missing", [](const fs::path &f) { return f / "gone.mp3"; }, ENOENT },
    { "MissingFolder", [](const fs::path &f) { return f / "gone" / "song.mp3"; }, ENOENT },
    { "BelowAFile", [](const fs::path &f) { return f / "real.mp3" / "song.mp3"; }, ENOENT },
    { "DanglingLink",
        [](const fs::path &f) {
            // The relative target names a file that is never made.
            fs::create_symlink("gone.mp3", f / "song.mp3");
            return f / "song.mp3";
        },
        ENOENT },
    { "Folder",
        [](const fs::path &f) {
            fs::create_directory(f / "song.mp3");
            return f / "song.mp3";
        },
        EISDIR },
    { "LinkToAFolder",
        [](const fs::path &f) {
            // The folder is linked into itself under the song's name, so following the link lands
            // on a directory.
            fs::create_directory_symlink(f, f / "song.mp3");
            return f / "song.mp3";
        },
        EISDIR },
    { "Fifo",
        [](const fs::path &f) {
            // Opening a FIFO for reading with no writer would block, so this case also shows the
            // open returns instead of waiting.
            EXPECT_EQ(::mkfifo((f / "song.mp3").c_str(), 0644), 0);
            return f / "song.mp3";
        },
        EINVAL },
};

// The fourth argument names each instance after its case, e.g.
// Items/RunSourceOpenTest.OpensOnlyARegularFile/Fifo.
INSTANTIATE_TEST_SUITE_P(Items, RunSourceOpenTest, testing::ValuesIn(openCases),
    [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

// Another file or a link put under the name after the open changes nothing that is read, through
// the descriptor or through a second description made for a child.
TEST(RunSourceTest, WhatIsReadStaysTheFileFirstOpened)
{
    TempDir dir;
    WriteBytes(dir / "song.mp3", Audio);
    WriteBytes(dir / "victim", TextBytes("another file of the user"));
    const RunSource source(dir / "song.mp3");
    ASSERT_TRUE(source.isOpen());
    // The name is swapped for a link to another file only after the source is open.
    fs::remove(dir / "song.mp3");
    fs::create_symlink(dir / "victim", dir / "song.mp3");

    // The 4 makes the new description start past "tag|": its first read returns the rest of Audio,
    // "audio of the source", from the file first opened, not from "victim".
    const int again = source.openAgain(4);
    ASSERT_GE(again, 0);
    // The descriptor must close on exec, so it reaches no child unless passed on deliberately.
    EXPECT_EQ(::fcntl(again, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(::fcntl(again, F_GETFL) & O_NONBLOCK, 0) << "a child reads it blocking";
    char rest[64] = {};
    // The count is clamped at 0 so that a failed read of -1 compares as an empty string rather
    // than a negative length.
    const ssize_t count = ::read(again, rest, sizeof rest);
    ::close(again);
    EXPECT_EQ(
        std::string(rest, static_cast<std::size_t>(std::max<ssize_t>(count, 0))), "audio of the source");
    // ReadAt on the first descriptor still yields all of Audio from offset 0.
    Bytes read(Audio.size());
    ASSERT_EQ(
        ReadAt(source.descriptor(), 0, read.data(), read.size()), static_cast<std::int64_t>(Audio.size()));
    EXPECT_EQ(read, Audio);
    // The link's target is left untouched by everything above.
    EXPECT_EQ(ReadBytes(dir / "victim"), TextBytes("another file of the user"));
}

} // namespace
