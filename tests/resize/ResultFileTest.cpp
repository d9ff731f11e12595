// The file a result is written into, and how it takes the result's name, against whatever already
// lies under that name: as an unnamed file, and as a named one in a private folder.
#include "ResultFile.h"

#include "FileIo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const Bytes NewResult = TextBytes("new result");
const Bytes Other = TextBytes("someone else's file");

// Writes from offset zero; a failed ASSERT here ends only this helper, so the calling test keeps
// running after a failed write.
void Write(int fd, const Bytes &bytes)
{
    ASSERT_TRUE(WriteAt(fd, 0, bytes.data(), bytes.size()));
}

// Sorted so tests can compare with a fixed vector whatever the folder's order; any leftover
// temporary or private folder shows up in the list.
std::vector<std::string> Names(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Suffix for the generated test names: true, the kind with a private folder, and false, the
// unnamed kind, as passed as ResultFile's second argument.
const char *KindName(bool named)
{
    return named ? "PrivateFolder" : "Unnamed";
}

// One thing that may already lie under the result name before the ResultFile is made.
struct OccupantCase
{
    const char *name;
    // Puts something under the result name; `other` is an unrelated file it may point to.
    std::function<void(const fs::path &result, const fs::path &other)> place;
    // Whether commit is expected to succeed over this occupant; only the empty folder case expects
    // false.
    bool commits;
};

// Lets gtest print a case by its name rather than as raw bytes of the struct and its
// std::function.
void PrintTo(const OccupantCase &c, std::ostream *os)
{
    *os << c.name;
}

// Every occupant runs against both kinds of ResultFile.
class ResultNameTest : public testing::TestWithParam<std::tuple<OccupantCase, bool>>
{
protected:
    const OccupantCase &occupant() const { return std::get<0>(GetParam()); }
    bool named() const { return std::get<1>(GetParam()); }

    // Declared before result and other, which are built from it, so it is set up first.
    TempDir dir;
    fs::path result = dir / "song.lite.mp3";
    fs::path other = dir / "other.mp3";
};

TEST_P(ResultNameTest, CommitReplacesTheNameAndNeverWritesThroughIt)
{
    WriteBytes(other, Other);
    occupant().place(result, other);
    // symlink_status reports a link as a link, not as its target, so a failed commit can be
    // checked to leave the occupant's kind unchanged.
    const auto before = fs::symlink_status(result).type();

    ResultFile file(result, named());
    ASSERT_TRUE(file.created());
    EXPECT_EQ(file.named(), named());
    Write(file.descriptor(), NewResult);
    EXPECT_EQ(file.commit(), occupant().commits);

    // In the hard link case the result name and other share one file, so this also shows that
    // commit replaced the name instead of rewriting that file.
    EXPECT_EQ(ReadBytes(other), Other) << "a file the name pointed to is never written";
    if (occupant().commits) {
        // A regular file now stands where a link or fifo stood, so the occupant was replaced, not
        // opened.
        EXPECT_EQ(fs::symlink_status(result).type(), fs::file_type::regular);
        EXPECT_EQ(ReadBytes(result), NewResult);
    } else {
        EXPECT_EQ(fs::symlink_status(result).type(), before) << "left as it was";
        // After a failed commit the temporary is still the object's; discard removes it so the
        // name check below finds no leftover.
        file.discard();
    }
    // Nothing is left but the result name and the other file.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> { "other.mp3", "song.lite.mp3" }));
}

TEST_P(ResultNameTest, DiscardLeavesTheNameAlone)
{
    WriteBytes(other, Other);
    occupant().place(result, other);
    const auto before = fs::symlink_status(result).type();
    {
        // Scoped so the destructor runs before the checks below, showing that discard then
        // destruction leaves nothing behind.
        ResultFile file(result, named());
        ASSERT_TRUE(file.created());
        Write(file.descriptor(), NewResult);
        file.discard();
        EXPECT_EQ(file.descriptor(), -1);
    }
    EXPECT_EQ(fs::symlink_status(result).type(), before);
    EXPECT_EQ(ReadBytes(other), Other);
    // The earlier contents are checked only when the occupant is a regular file that is not a hard
    // link to other; the hard link case reads as Other, checked above.
    if (before == fs::file_type::regular && !fs::equivalent(result, other)) {
        EXPECT_EQ(ReadBytes(result), TextBytes("earlier result"));
    }
    // The Nothing case leaves only other.mp3, one name; every other occupant leaves the result
    // name as well, two.
    EXPECT_EQ(Names(dir.path()).size(), before == fs::file_type::not_found ? 1u : 2u)
        << "no temporary is left";
}

// Each occupant with whether commit is expected to succeed over it.
const OccupantCase occupantCases[] = {
    { "Nothing", [](const fs::path &, const fs::path &) {}, true },
    { "EarlierResult",
        [](const fs::path &r, const fs::path &) { WriteBytes(r, TextBytes("earlier result")); }, true },
    { "ReadOnlyEarlierResult",
        [](const fs::path &r, const fs::path &) {
            WriteBytes(r, TextBytes("earlier result"));
            // Owner read only: replacing the name must not need write access to the earlier file.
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

// Combine pairs each occupant with both kinds; EarlierResult with true, for example, is named
// EarlierResultPrivateFolder.
INSTANTIATE_TEST_SUITE_P(Occupants, ResultNameTest,
    testing::Combine(testing::ValuesIn(occupantCases), testing::Bool()), [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + KindName(std::get<1>(info.param));
    });

class ResultFileTest : public testing::TestWithParam<bool>
{
protected:
    TempDir dir;
};

// While it is written, the file has no name another user could replace: none at all, or one in a
// folder only this user may enter.
TEST_P(ResultFileTest, TheFileHasNoNameOthersCanReach)
{
    const fs::path result = dir / "a song.lite.mp3";
    // Both objects for one result name must be created, so two temporaries for the same result can
    // exist side by side.
    ResultFile first(result, GetParam());
    ResultFile second(result, GetParam());
    ASSERT_TRUE(first.created());
    ASSERT_TRUE(second.created());
    const std::vector<std::string> names = Names(dir.path());
    if (!GetParam()) {
        EXPECT_TRUE(names.empty());
    } else {
        ASSERT_EQ(names.size(), 2u) << "a private folder each";
        for (const std::string &name : names) {
            // The prefix ".brim-" is six characters and six more follow, twelve in all; the sweep
            // cases below test this exact shape.
            EXPECT_TRUE(name.starts_with(".brim-") && name.size() == 12) << name;
            struct stat info = {};
            ASSERT_EQ(::lstat((dir / name).c_str(), &info), 0);
            EXPECT_TRUE(S_ISDIR(info.st_mode));
            // Masking with 07777 keeps the permission bits and the setuid, setgid and sticky bits,
            // so the folder must be owner read, write and enter with no special bits.
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        }
    }
    struct stat info = {};
    ASSERT_EQ(::fstat(first.descriptor(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Close-on-exec, so a program started by exec does not inherit the descriptor.
    EXPECT_EQ(::fcntl(first.descriptor(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    // Creating the file does not claim the result name; the name appears only on commit.
    EXPECT_FALSE(fs::exists(result));
}

TEST_P(ResultFileTest, UncommittedFileGoesWithTheObject)
{
    {
        ResultFile file(dir / "x.lite.mp3", GetParam());
        ASSERT_TRUE(file.created());
        Write(file.descriptor(), NewResult);
        // newFile opens a second temporary; leaving scope shows that it, too, goes with the object
        // when nothing was committed.
        ASSERT_GE(file.newFile(), 0);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A result rewritten whole goes into a second file, which then becomes the result.
TEST_P(ResultFileTest, TheNewFileReplacesTheFirst)
{
    ResultFile file(dir / "x.lite.mp3", GetParam());
    ASSERT_TRUE(file.created());
    Write(file.descriptor(), TextBytes("encoder's output"));
    // The second file is written on its own; useNewFile then makes it the descriptor that commit
    // puts under the result name.
    const int rewritten = file.newFile();
    ASSERT_GE(rewritten, 0);
    Write(rewritten, NewResult);
    file.useNewFile();
    EXPECT_EQ(file.descriptor(), rewritten);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(ReadBytes(dir / "x.lite.mp3"), NewResult);
    // Only the result name remains, so the first temporary and any private folder are gone.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> { "x.lite.mp3" }));
}

// Placing never replaces a name; once placed, the file is no longer the object's to remove.
TEST_P(ResultFileTest, PlaceAsTakesOnlyAFreeName)
{
    WriteBytes(dir / "taken", Other);
    // placeAs takes a folder descriptor and a name relative to it, not a path.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        ResultFile file(dir / "x.lite.mp3", GetParam());
        ASSERT_TRUE(file.created());
        Write(file.descriptor(), NewResult);
        // placeAs returns the error number: EEXIST for a taken name, 0 once placed.
        EXPECT_EQ(file.placeAs(folder, "taken"), EEXIST);
        EXPECT_EQ(file.placeAs(folder, "held"), 0);
    }
    ::close(folder);
    // The object has been destroyed, yet the placed file stays under "held", and the taken file is
    // untouched.
    EXPECT_EQ(ReadBytes(dir / "taken"), Other);
    EXPECT_EQ(ReadBytes(dir / "held"), NewResult);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> { "held", "taken" }));
}

// The temporary's name does not grow with the result's: every name the folder takes can be a result.
TEST_P(ResultFileTest, ResultNamesUpToTheFolderLimitCanBeCommitted)
{
    // 255 is the longest name asked to commit; a temporary name built by adding to the result name
    // would pass that length near the top.
    for (const std::size_t length : { 240, 243, 254, 255 }) {
        SCOPED_TRACE(length);
        const fs::path result = dir / std::string(length, 'a');
        ResultFile file(result, GetParam());
        ASSERT_TRUE(file.created());
        Write(file.descriptor(), NewResult);
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(ReadBytes(result), NewResult);
        // Removed so each round starts from an empty folder.
        fs::remove(result);
    }
    // One character past the last length that commits; creating still succeeds, since the result
    // name is first used at commit.
    ResultFile file(dir / std::string(256, 'a'), GetParam());
    ASSERT_TRUE(file.created());
    // Cleared so the check below sees what commit set, not a value left from earlier calls.
    errno = 0;
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(errno, ENAMETOOLONG);
    file.discard();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_P(ResultFileTest, FolderWithoutWritePermissionGivesNoFile)
{
    // Root is not stopped by the missing write permission, so the expected failure cannot occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    fs::create_directory(dir / "locked");
    // Read and enter only: nothing can be created inside, either unnamed or as a private folder.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    ResultFile file(dir / "locked" / "x.lite.mp3", GetParam());
    EXPECT_FALSE(file.created());
    EXPECT_EQ(file.error(), EACCES);
    // A ResultFile that was never created cannot commit.
    EXPECT_FALSE(file.commit());
}

TEST(ResultFileMissingFolderTest, AMissingFolderGivesNoFile)
{
    TempDir dir;
    // Built with the one-argument constructor; a missing parent folder gives ENOENT.
    ResultFile file(dir / "gone" / "x.lite.mp3");
    EXPECT_FALSE(file.created());
    EXPECT_EQ(file.error(), ENOENT);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultFileTest, testing::Bool(),
    [](const testing::TestParamInfo<bool> &info) { return std::string(KindName(info.param)); });

// ---- The sweep of private folders a killed run left ----

struct SweepCase
{
    const char *name;
    // Makes the folder's leftover under `folder`; returns the name the sweep is to look at.
    std::function<std::string(const fs::path &folder)> make;
    // Whether the sweep is expected to remove the name that make returned.
    bool removed;
};

void PrintTo(const SweepCase &c, std::ostream *os)
{
    *os << c.name;
}

// One second past an hour; the young case uses 3500 seconds, so the sweep's age limit falls
// between the two.
constexpr std::time_t HourAndMore = 3601;

// Sets a file's or a folder's times `secondsAgo` into the past, without following a link.
void Age(const fs::path &path, std::time_t secondsAgo)
{
    const struct timespec then
    {
        std::time(nullptr) - secondsAgo, 0
    };
    // The access time and the modification time are set to the same moment, with nanoseconds zero.
    const struct timespec times[2] = { then, then };
    // AT_SYMLINK_NOFOLLOW ages a link itself, so in the link case the link, not its target, looks
    // old.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A private folder as a killed run leaves it: a temporary inside, both `secondsAgo` old.
std::string Leftover(const fs::path &folder, const std::string &name, std::time_t secondsAgo)
{
    fs::create_directory(folder / name);
    // owner_all gives 0700, the mode ResultFile's private folders are checked to have above.
    fs::permissions(folder / name, fs::perms::owner_all);
    WriteBytes(folder / name / "result", NewResult);
    Age(folder / name / "result", secondsAgo);
    // The folder is aged after its file, because writing the file changes the folder's
    // modification time.
    Age(folder / name, secondsAgo);
    return name;
}

class SweepTest : public testing::TestWithParam<SweepCase>
{
};

TEST_P(SweepTest, RemovesOnlyItsOwnStaleFolders)
{
    TempDir dir;
    const std::string name = GetParam().make(dir.path());
    EXPECT_EQ(SweepStaleTemporaryFolders(dir.path()), GetParam().removed ? 1 : 0);
    // symlink_status, so a link left behind counts as present whatever it points to.
    EXPECT_EQ(fs::exists(fs::symlink_status(dir / name)), !GetParam().removed);
}

// For a name to be removed, the expected shape is a dot, "brim-" and six letters or digits;
// ShorterName has five, LongerName seven, NotHidden has no dot and OtherLetters holds a dash, and
// each is kept.
const SweepCase sweepCases[] = {
    { "HourOld", [](const fs::path &f) { return Leftover(f, ".brim-a1B2c3", HourAndMore); }, true },
    { "Empty",
        [](const fs::path &f) {
            fs::create_directory(f / ".brim-a1B2c3");
            Age(f / ".brim-a1B2c3", HourAndMore);
            return std::string(".brim-a1B2c3");
        },
        true },
    { "YoungerThanAnHour", [](const fs::path &f) { return Leftover(f, ".brim-a1B2c3", 3500); }, false },
    { "FolderOldButFileYoung",
        [](const fs::path &f) {
            const std::string name = Leftover(f, ".brim-a1B2c3", HourAndMore);
            // Only the file inside is young; the folder is expected to stay even though its own
            // times are old.
            Age(f / name / "result", 10);
            Age(f / name, HourAndMore);
            return name;
        },
        false },
    { "ShorterName", [](const fs::path &f) { return Leftover(f, ".brim-a1B2c", HourAndMore); }, false },
    { "LongerName", [](const fs::path &f) { return Leftover(f, ".brim-a1B2c3d", HourAndMore); }, false },
    { "NotHidden", [](const fs::path &f) { return Leftover(f, "brim-a1B2c3", HourAndMore); }, false },
    { "OtherLetters", [](const fs::path &f) { return Leftover(f, ".brim-a1B2-3", HourAndMore); }, false },
    { "LinkToAFolder",
        [](const fs::path &f) {
            // A stale folder that is removable by itself; the sweep must not follow the link to
            // it.
            Leftover(f, "target", HourAndMore);
            fs::create_directory_symlink(f / "target", f / ".brim-a1B2c3");
            Age(f / ".brim-a1B2c3", HourAndMore);
            return std::string(".brim-a1B2c3");
        },
        false },
    { "HoldsAFolder",
        [](const fs::path &f) {
            const std::string name = Leftover(f, ".brim-a1B2c3", HourAndMore);
            // A subfolder inside an otherwise stale folder is expected to keep the whole folder.
            fs::create_directory(f / name / "inner");
            Age(f / name / "inner", HourAndMore);
            Age(f / name, HourAndMore);
            return name;
        },
        false },
    { "OwnedBySomeoneElse",
        [](const fs::path &f) {
            const std::string name = Leftover(f, ".brim-a1B2c3", HourAndMore);
            // Only root can hand the folder to another owner; lchown changes the folder itself,
            // without following a link.
            if (::geteuid() == 0) {
                EXPECT_EQ(::lchown((f / name).c_str(), 65534, 65534), 0);
            } else {
                ADD_FAILURE() << "only root can give a folder away";
            }
            Age(f / name, HourAndMore);
            return name;
        },
        false },
};

INSTANTIATE_TEST_SUITE_P(Leftovers, SweepTest, testing::ValuesIn(sweepCases),
    [](const testing::TestParamInfo<SweepCase> &info) { return std::string(info.param.name); });

// A running instance holds its temporary's lock: its folder stays however old it looks, and goes
// once the lock is released.
TEST(SweepLockTest, AFolderWhoseTemporaryIsLockedStays)
{
    TempDir dir;
    const std::string name = Leftover(dir.path(), ".brim-a1B2c3", HourAndMore);
    // Opened for writing, since the F_WRLCK lock below needs a descriptor open for writing.
    const int held = ::open((dir / name / "result").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Zeroed, so l_start and l_len are 0 and the lock covers the whole file; F_OFD_SETLK ties it
    // to this open file description.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    // While the lock is held, the folder stays however old it is, and its file is unchanged.
    EXPECT_EQ(SweepStaleTemporaryFolders(dir.path()), 0);
    EXPECT_EQ(ReadBytes(dir / name / "result"), NewResult);
    ::close(held);
    // Closing the descriptor drops the lock, so the same folder is now removed.
    EXPECT_EQ(SweepStaleTemporaryFolders(dir.path()), 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A ResultFile in use is never swept, even when its folder's times are an hour old.
TEST(SweepLockTest, ALiveResultFileStays)
{
    TempDir dir;
    ResultFile file(dir / "x.lite.mp3", true);
    ASSERT_TRUE(file.created());
    const std::vector<std::string> names = Names(dir.path());
    ASSERT_EQ(names.size(), 1u);
    // By its times alone the folder is now stale; only what the live ResultFile holds keeps it
    // from the sweep.
    Age(dir / names[0] / "result", HourAndMore);
    Age(dir / names[0], HourAndMore);
    EXPECT_EQ(SweepStaleTemporaryFolders(dir.path()), 0);
    Write(file.descriptor(), NewResult);
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(ReadBytes(dir / "x.lite.mp3"), NewResult);
}

} // namespace

namespace {

// Only this user can enter the private folder; should a link to another file lie under the
// temporary's name all the same (the file moved elsewhere), neither committing nor placing follows
// or moves it: the file is linked from its descriptor.
TEST(ResultFilePrivateTest, ALinkInThePrivateFolderIsNeitherWrittenNorMoved)
{
    // Tries both ways out of the private folder: commit and placeAs.
    for (const bool place : { false, true }) {
        SCOPED_TRACE(place);
        TempDir dir;
        WriteBytes(dir / "victim", Other);
        ResultFile file(dir / "x.lite.mp3", true);
        ASSERT_TRUE(file.created());
        Write(file.descriptor(), NewResult);
        // The private folder is the only entry in dir here, so at(0) is it; "result" is the
        // temporary's name inside, as Leftover also uses.
        const fs::path inside = dir / Names(dir.path()).at(0) / "result";
        // Moving the temporary out and linking victim under its old name puts a different file
        // under the temporary's name.
        fs::rename(inside, dir / "moved");
        fs::create_symlink(dir / "victim", inside);
        errno = 0;
        if (place) {
            const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            EXPECT_EQ(file.placeAs(folder, "x.lite.mp3"), 0);
            ::close(folder);
        } else {
            EXPECT_TRUE(file.commit()) << errno;
        }
        // After a commit or a placing, discard is expected to remove only the private folder.
        file.discard();
        EXPECT_EQ(fs::symlink_status(dir / "x.lite.mp3").type(), fs::file_type::regular);
        EXPECT_EQ(ReadBytes(dir / "x.lite.mp3"), NewResult);
        EXPECT_EQ(ReadBytes(dir / "victim"), Other);
        // "moved" stays as a second name of the committed file, since the result was linked from
        // the descriptor and not renamed from the folder.
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string> { "moved", "victim", "x.lite.mp3" }));
    }
}

// A file removed from under its name can be linked nowhere: the commit fails and writes nothing.
TEST(ResultFilePrivateTest, ARemovedTemporaryFailsTheCommit)
{
    TempDir dir;
    WriteBytes(dir / "victim", Other);
    WriteBytes(dir / "x.lite.mp3", TextBytes("earlier result"));
    ResultFile file(dir / "x.lite.mp3", true);
    ASSERT_TRUE(file.created());
    Write(file.descriptor(), NewResult);
    const fs::path inside = dir / Names(dir.path()).at(0) / "result";
    // The open file now has no name, and the link put in its place must not be followed.
    fs::remove(inside);
    fs::create_symlink(dir / "victim", inside);
    EXPECT_FALSE(file.commit());
    file.discard();
    // The failed commit replaced nothing, so the earlier result stays.
    EXPECT_EQ(ReadBytes(dir / "x.lite.mp3"), TextBytes("earlier result"));
    EXPECT_EQ(ReadBytes(dir / "victim"), Other);
    // Discard removed the private folder, leaving only the two names made before.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string> { "victim", "x.lite.mp3" }));
}

} // namespace
