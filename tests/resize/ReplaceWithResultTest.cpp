// Putting a result in place of its source with the original moved to the Trash: which Trash, what
// its record says, and that a kill at any step loses neither file.
#include "ReplaceWithResult.h"
#include "TrashInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Two distinct contents, so FilesHolding can tell where each file ended up by its bytes alone,
// whatever name it now has.
const Bytes Original = TextBytes("the original, as it was");
const Bytes Result = TextBytes("the smaller result");

// Reads the whole file as bytes into a string, so records holding non-UTF-8 bytes are compared
// byte for byte.
std::string ReadText(const fs::path &path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Splits on '\n' with getline, so a trailing newline adds no empty last element: a three-line
// record ending in '\n' gives three elements.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names in a folder; none when it does not exist.
std::set<std::string> NamesIn(const fs::path &folder)
{
    // The error_code overload turns a missing folder into an end iterator instead of an exception,
    // which leaves the set empty.
    std::set<std::string> names;
    std::error_code error;
    for (const auto &item : fs::directory_iterator(folder, error))
        names.insert(item.path().filename().string());
    return names;
}

// Every regular file under `root` holding exactly `bytes`.
std::vector<fs::path> FilesHolding(const fs::path &root, const Bytes &bytes)
{
    std::vector<fs::path> found;
    // Symlinks are skipped so that a link to a file is not counted as a second copy. By default
    // the recursive iterator does not descend into linked folders either.
    for (const auto &item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file() && !item.is_symlink() && ReadBytes(item.path()) == bytes)
            found.push_back(item.path());
    }
    return found;
}

// A mount table in which `volume` is a file system of its own, on the device of `volume`, so that
// the top-folder Trash can be tried without a second real file system.
void WriteMountTable(const fs::path &table, const fs::path &volume)
{
    // The device's major:minor pair is the third field of a mountinfo line. Both lines carry the
    // pair of the device the folder really lies on, so a stat of a file there matches the table.
    struct stat st = {};
    ASSERT_EQ(::stat(volume.c_str(), &st), 0);
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::string escaped;
    // Blanks in the mount point are written as \040, the octal escape mountinfo uses, so the
    // folder is found only if the reader unescapes it. canonical makes the point match resolved
    // source paths.
    for (const char c : fs::canonical(volume).string())
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    std::ostringstream text;
    // Fields are mount id, parent id, major:minor, root within the device, mount point, options,
    // the '-' separator, file system type, source and super options. The second entry's parent id
    // names the first.
    text << "20 1 " << device << " / / rw,relatime - ext4 /dev/root rw\n"
         << "21 20 " << device << " / " << escaped << " rw,relatime - vfat /dev/stick rw\n";
    const std::string s = text.str();
    WriteBytes(table, Bytes(s.begin(), s.end()));
}

class TrashFixture : public testing::Test
{
protected:
    // Builds the home and music folders under the temporary folder and points the Trash
    // environment at that home and the real uid. It then writes the original and the result beside
    // each other.
    void SetUp() override
    {
        fs::create_directories(dir / "home");
        fs::create_directories(music);
        environment.home = dir / "home";
        environment.uid = ::getuid();
        WriteBytes(source, Original);
        WriteBytes(result, Result);
    }

    // The home Trash expected when no usable data home is given.
    fs::path homeTrash() const { return dir / "home/.local/share/Trash"; }
    std::string uidText() const { return std::to_string(environment.uid); }

    TempDir dir;
    // Members initialise in declaration order, so dir exists before music is built from it.
    // canonical resolves any link in the temporary path, so the expected Path= lines built from it
    // match.
    fs::path music = fs::canonical(dir.path()) / "music";
    fs::path source = music / "song.mp3";
    // The result starts in the same folder as the source, under a hidden name.
    fs::path result = music / ".song.mp3.part";
    // Tests set home and uid, and where needed dataHome and mountTable; other fields keep their
    // defaults.
    TrashEnvironment environment;
};

// --- The record's path -----------------------------------------------------------------------

struct EncodingCase
{
    const char *name;
    std::string path;
    std::string encoded;
};

void PrintTo(const EncodingCase &c, std::ostream *os)
{
    *os << c.name;
}

class PercentEncodingTest : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(PercentEncodingTest, KeepsUnreservedBytesAndEncodesEveryOther)
{
    // The cases expect every byte outside letters, digits, '/' and the marks - _ . ! ~ * ' ( ) to
    // become %XX with upper-case hex.
    EXPECT_EQ(PercentEncodePath(GetParam().path), GetParam().encoded);
}

// Unreserved marks pass as they are, ' ' becomes %20 and '%' becomes %25. Each byte of a
// multi-byte character is encoded on its own. The non-UTF-8 byte 0xFF becomes %FF and the control
// byte 0x01 becomes %01. Reserved characters such as + = & ? # are encoded too.
INSTANTIATE_TEST_SUITE_P(Paths, PercentEncodingTest,
    testing::Values(EncodingCase { "unreserved_marks", "/a-b_c.d!e~f*g'h(i)j/K9", "/a-b_c.d!e~f*g'h(i)j/K9" },
        EncodingCase { "blank_and_percent", "/x/my song 100%.mp3", "/x/my%20song%20100%25.mp3" },
        EncodingCase { "cjk", "/\xE6\xAD\x8C/\xE6\x9B\xB2.mp3", "/%E6%AD%8C/%E6%9B%B2.mp3" },
        EncodingCase { "non_utf8_byte",
            "/a\xFF"
            "b\x01",
            "/a%FFb%01" },
        EncodingCase {
            "reserved_characters", "/a+b=c&d?e#f:g;h,i@j$k", "/a%2Bb%3Dc%26d%3Fe%23f%3Ag%3Bh%2Ci%40j%24k" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrashFixture, RecordNamesAnAwkwardPathByItsEncodedBytes)
{
    // The name has blanks, a percent sign, a multi-byte character and a lone 0xFF byte, all of
    // which the record must encode.
    const fs::path awkward = music / "my song 100% \xE6\xAD\x8C\xFF.mp3";
    fs::rename(source, awkward);

    const ReplaceOutcome outcome = ReplaceWithResult(awkward, result, environment);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.failure) << " " << outcome.error;

    // The record's name is the trashed file's name plus .trashinfo.
    const auto lines
        = Lines(ReadText(homeTrash() / "info" / (outcome.trashed.filename().string() + ".trashinfo")));
    // The record holds exactly the header, Path and DeletionDate, in that order.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Trash Info]");
    // The temporary folder's own name needs no encoding.
    EXPECT_EQ(lines[1], "Path=" + music.string() + "/my%20song%20100%25%20%E6%AD%8C%FF.mp3");
    // Date and time to the second with no zone, matched by pattern because the clock's value
    // varies.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(DeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
        << lines[2];
    // The original moved whole into the Trash, and the result took over the awkward name.
    EXPECT_EQ(ReadBytes(outcome.trashed), Original);
    EXPECT_EQ(ReadBytes(awkward), Result);
}

// --- Which Trash ---------------------------------------------------------------------------

struct HomeCase
{
    const char *name;
    // The data home as given, relative to the test folder unless it starts with '/'; empty for none.
    std::string dataHome;
    // The Trash expected, relative to the test folder.
    const char *trash;
};

void PrintTo(const HomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class HomeTrashTest : public TrashFixture, public testing::WithParamInterface<HomeCase>
{
};

TEST_P(HomeTrashTest, SameFileSystemUsesTheHomeTrashWithAnAbsolutePath)
{
    const std::string &dataHome = GetParam().dataHome;
    // A leading '/' marks a data home inside the test folder, so "/data" becomes dir/data. An
    // empty or relative value is passed unchanged, and the relative one is expected to be ignored.
    environment.dataHome
        = dataHome.empty() || dataHome.front() != '/' ? fs::path(dataHome) : dir / dataHome.substr(1);

    const ReplaceOutcome outcome = ReplaceWithResult(source, result, environment);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.failure) << " " << outcome.error;

    const fs::path trash = dir / GetParam().trash;
    // The trashed path is absolute and lies in the Trash's files folder.
    EXPECT_EQ(outcome.trashed, trash / "files/song.mp3");
    EXPECT_EQ(ReadBytes(trash / "files/song.mp3"), Original);
    EXPECT_EQ(ReadBytes(source), Result);
    // The hidden result name is gone; only the source name stays, now holding the result.
    EXPECT_EQ(NamesIn(music), std::set<std::string> { "song.mp3" });
    // On the home's file system the record holds the source's absolute path.
    EXPECT_EQ(Lines(ReadText(trash / "info/song.mp3.trashinfo")).at(1), "Path=" + source.string());
    // A Trash made by the replace gets mode 0700: owner_all and nothing for group or others.
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all) << "a Trash made here is private";
}

// Given the result's descriptor, a replace takes only that file: another one put under the
// result's name meanwhile never takes the source's place.
TEST_F(TrashFixture, AnotherFileUnderTheResultsNameIsRefused)
{
    // Opened before the names change, the descriptor pins the result's inode whatever the name
    // later points at.
    const int given = ::open(result.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(given, 0);
    fs::rename(result, music / "moved");
    // Another file now holds the result's name while the real result waits under "moved".
    WriteBytes(result, TextBytes("put there by someone else"));
    // {} leaves the hooks at their defaults; given is the descriptor whose file the name must
    // hold.
    const ReplaceOutcome refused = ReplaceWithResult(source, result, environment, {}, given);
    EXPECT_EQ(refused.failure, ReplaceFailure::ResultNotBeside);
    EXPECT_EQ(ReadBytes(source), Original);
    // With the same inode back under the name, the same descriptor lets the replace go through.
    fs::rename(music / "moved", result);
    EXPECT_TRUE(ReplaceWithResult(source, result, environment, {}, given).ok());
    EXPECT_EQ(ReadBytes(source), Result);
    ::close(given);
}

// The cases are the default home, an absolute data home re-rooted under the test folder, and a
// relative data home that must fall back to the home Trash.
INSTANTIATE_TEST_SUITE_P(DataHomes, HomeTrashTest,
    testing::Values(HomeCase { "default", "", "home/.local/share/Trash" },
        HomeCase { "xdg_data_home", "/data", "data/Trash" },
        HomeCase { "relative_data_home_ignored", "data", "home/.local/share/Trash" }),
    [](const auto &info) { return std::string(info.param.name); });

struct TopCase
{
    const char *name;
    // Prepares the top folder of the file system the source lies on.
    std::function<void(const fs::path &top)> prepare;
    // The Trash expected under the top folder; "UID" stands for the user's id.
    const char *trash;
};

void PrintTo(const TopCase &c, std::ostream *os)
{
    *os << c.name;
}

// Mode 01777 makes the folder writable by all with the sticky bit set; only such a .Trash is
// expected to be shared.
void MakeStickyFolder(const fs::path &folder)
{
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
}

class TopTrashTest : public TrashFixture, public testing::WithParamInterface<TopCase>
{
protected:
    // Moves both files below top, a folder with a blank in its name. The mount table written here
    // lists top as a mount point, so the source lies on a file system other than the home's.
    void SetUp() override
    {
        TrashFixture::SetUp();
        fs::create_directories(top / "music");
        fs::rename(source, top / "music/song.mp3");
        fs::rename(result, top / "music/.song.mp3.part");
        WriteMountTable(dir / "mountinfo", top);
        environment.mountTable = dir / "mountinfo";
    }

    fs::path expected(const char *trash) const
    {
        std::string name = trash;
        // Every case's Trash holds UID, so for uid 1000 ".Trash-UID" becomes ".Trash-1000".
        // Without it, find gives npos and replace throws.
        name.replace(name.find("UID"), 3, uidText());
        return top / name;
    }

    // A blank in the mount point checks that the table's escapes are read.
    fs::path top = fs::canonical(dir.path()) / "usb stick";
};

TEST_P(TopTrashTest, OtherFileSystemUsesTheTopFolderTrashWithARelativePath)
{
    // Sets up the top folder's .Trash, if any, before the replace chooses a Trash.
    GetParam().prepare(top);

    const ReplaceOutcome outcome
        = ReplaceWithResult(top / "music/song.mp3", top / "music/.song.mp3.part", environment);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.failure) << " " << outcome.error << " "
                              << outcome.path;

    const fs::path trash = expected(GetParam().trash);
    EXPECT_EQ(ReadBytes(trash / "files/song.mp3"), Original);
    EXPECT_EQ(ReadBytes(top / "music/song.mp3"), Result);
    // Off the home's file system, the record's path is relative to the top folder.
    EXPECT_EQ(Lines(ReadText(trash / "info/song.mp3.trashinfo")).at(1), "Path=music/song.mp3");
    // symlink_status looks at the Trash entry itself, so a link to a folder would not pass here.
    EXPECT_EQ(fs::symlink_status(trash).type(), fs::file_type::directory);
    EXPECT_EQ(fs::status(trash).permissions(), fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(homeTrash())) << "the home Trash lies on another file system";
}

// Only a real sticky .Trash folder is shared, with a folder per uid inside it. When it is missing,
// not sticky, a link or a plain file, the per-user .Trash-UID is used instead.
INSTANTIATE_TEST_SUITE_P(SharedTrash, TopTrashTest,
    testing::Values(TopCase { "no_shared_trash", [](const fs::path &) {}, ".Trash-UID" },
        TopCase { "sticky_shared_trash", [](const fs::path &top) { MakeStickyFolder(top / ".Trash"); },
            ".Trash/UID" },
        TopCase { "shared_trash_not_sticky",
            [](const fs::path &top) {
                fs::create_directory(top / ".Trash");
                ::chmod((top / ".Trash").c_str(), 0777);
            },
            ".Trash-UID" },
        TopCase { "shared_trash_is_a_link",
            [](const fs::path &top) {
                MakeStickyFolder(top / "elsewhere");
                fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
            },
            ".Trash-UID" },
        TopCase { "shared_trash_is_a_file", [](const fs::path &top) { WriteBytes(top / ".Trash", Original); },
            ".Trash-UID" }),
    [](const auto &info) { return std::string(info.param.name); });

// A folder on the machine's tmpfs, removed when the object goes.
class SharedMemoryDir
{
public:
    SharedMemoryDir()
    {
        // mkdtemp replaces the X's in place in the string's buffer. On failure m_path stays empty,
        // which the test asserts against.
        std::string pattern = "/dev/shm/brimtoller-test-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~SharedMemoryDir()
    {
        // Removal errors are ignored so that the destructor never throws.
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    // Not copyable, so only one object removes the folder.
    SharedMemoryDir(const SharedMemoryDir &) = delete;
    SharedMemoryDir &operator=(const SharedMemoryDir &) = delete;

    const fs::path &path() const { return m_path; }

private:
    fs::path m_path;
};

TEST_F(TrashFixture, RealSecondFileSystemUsesItsOwnTrash)
{
    struct stat shm = {};
    struct stat here = {};
    // The test needs /dev/shm to exist, be writable and lie on another device than the test
    // folder.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev
        || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";
    // symlink_status also catches a dangling link; any .Trash there would change which Trash is
    // chosen.
    if (fs::exists(fs::symlink_status("/dev/shm/.Trash")))
        GTEST_SKIP() << "/dev/shm/.Trash belongs to someone else";
    const fs::path trash = "/dev/shm/.Trash-" + uidText();
    // Recorded so that cleanup removes the per-user Trash only when this run made it.
    const bool trashExisted = fs::exists(trash);
    SharedMemoryDir volume;
    ASSERT_FALSE(volume.path().empty());
    WriteBytes(volume.path() / "song.mp3", Original);
    WriteBytes(volume.path() / ".song.mp3.part", Result);

    const ReplaceOutcome outcome
        = ReplaceWithResult(volume.path() / "song.mp3", volume.path() / ".song.mp3.part", environment);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.failure) << " " << outcome.error << " "
                              << outcome.path;
    const fs::path info = trash / "info" / (outcome.trashed.filename().string() + ".trashinfo");
    // The record and the trashed bytes are read first and the files then removed, so the machine's
    // Trash is left as it was even when the checks below fail.
    const std::string record = ReadText(info);
    const Bytes trashed = ReadBytes(outcome.trashed);
    // Leave the machine's Trash as it was before looking closer.
    std::error_code ignored;
    fs::remove(outcome.trashed, ignored);
    fs::remove(info, ignored);
    if (!trashExisted) {
        // fs::remove deletes only empty folders, so if other entries arrived meanwhile the folders
        // stay.
        fs::remove(trash / "files", ignored);
        fs::remove(trash / "info", ignored);
        fs::remove(trash, ignored);
    }

    EXPECT_EQ(outcome.trashed.parent_path(), trash / "files");
    EXPECT_EQ(trashed, Original);
    EXPECT_EQ(ReadBytes(volume.path() / "song.mp3"), Result);
    // The path is relative to the mount point /dev/shm: the volume folder's name, then song.mp3.
    EXPECT_EQ(Lines(record).at(1), "Path=" + volume.path().filename().string() + "/song.mp3");
    EXPECT_FALSE(fs::exists(homeTrash()));
}

// --- Refusals change nothing -------------------------------------------------------------------

struct RefusalCase
{
    const char *name;
    // Prepares the top folder of the source's file system and may move the result elsewhere;
    // returns the result's path.
    std::function<fs::path(const fs::path &top, const fs::path &result)> prepare;
    ReplaceFailure failure;
    int error;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedReplaceTest : public TrashFixture, public testing::WithParamInterface<RefusalCase>
{
protected:
    // The mount table makes music a mount point of its own, so the Trash looked for lies in music
    // and what each case puts there decides the outcome.
    void SetUp() override
    {
        TrashFixture::SetUp();
        WriteMountTable(dir / "mountinfo", music);
        environment.mountTable = dir / "mountinfo";
    }
};

TEST_P(RefusedReplaceTest, NothingChangesAndTheReasonIsGiven)
{
    const fs::path givenResult = GetParam().prepare(music, result);
    // Names before the replace, to show that a refusal adds and removes nothing.
    const std::set<std::string> before = NamesIn(music);

    const ReplaceOutcome outcome = ReplaceWithResult(source, givenResult, environment);

    EXPECT_EQ(outcome.failure, GetParam().failure);
    EXPECT_EQ(outcome.error, GetParam().error);
    EXPECT_EQ(ReadBytes(source), Original);
    EXPECT_EQ(ReadBytes(givenResult), Result);
    EXPECT_EQ(NamesIn(music), before);
    // Neither Trash may hold a record, whether or not its folder exists.
    for (const fs::path &trash : { music / (".Trash-" + uidText()), homeTrash() })
        EXPECT_TRUE(NamesIn(trash / "info").empty()) << trash;
}

// If the own Trash is a plain file, the replace fails with ENOTDIR; if it is a link, with ELOOP. A
// .Trash made without the sticky bit is passed over, so the own Trash that is a file still
// decides. A result in another folder gives EXDEV.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedReplaceTest,
    testing::Values(RefusalCase { "own_trash_is_a_file",
                        [](const fs::path &top, const fs::path &r) {
                            // The lambdas have no fixture, so the uid is read here again.
                            WriteBytes(top / (".Trash-" + std::to_string(::getuid())), Original);
                            return r;
                        },
                        ReplaceFailure::NoTrash, ENOTDIR },
        RefusalCase { "own_trash_is_a_link",
            [](const fs::path &top, const fs::path &r) {
                fs::create_directory(top / "elsewhere");
                fs::create_directory_symlink(
                    top / "elsewhere", top / (".Trash-" + std::to_string(::getuid())));
                return r;
            },
            ReplaceFailure::NoTrash, ELOOP },
        RefusalCase { "shared_trash_unusable_and_own_trash_a_file",
            [](const fs::path &top, const fs::path &r) {
                fs::create_directory(top / ".Trash");
                WriteBytes(top / (".Trash-" + std::to_string(::getuid())), Original);
                return r;
            },
            ReplaceFailure::NoTrash, ENOTDIR },
        RefusalCase { "result_in_another_folder",
            [](const fs::path &top, const fs::path &r) {
                fs::create_directory(top / "sub");
                fs::rename(r, top / "sub/.song.mp3.part");
                return top / "sub/.song.mp3.part";
            },
            ReplaceFailure::ResultNotBeside, EXDEV }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrashFixture, SourceThatIsALinkKeepsTheLinkAndReplacesItsTarget)
{
    // A relative link in another folder; replacing through it must work on its target.
    fs::create_directory(dir / "playlist");
    const fs::path link = dir / "playlist/favourite.mp3";
    fs::create_symlink("../music/song.mp3", link);

    const ReplaceOutcome outcome = ReplaceWithResult(link, result, environment);
    ASSERT_TRUE(outcome.ok()) << static_cast<int>(outcome.failure) << " " << outcome.error;

    // The link itself is untouched; reading through it now yields the result.
    EXPECT_EQ(fs::read_symlink(link), "../music/song.mp3");
    EXPECT_EQ(ReadBytes(link), Result);
    EXPECT_EQ(ReadBytes(source), Result);
    EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3"), Original);
    // The record names the target's path, not the link's.
    EXPECT_EQ(Lines(ReadText(homeTrash() / "info/song.mp3.trashinfo")).at(1), "Path=" + source.string());
}

TEST_F(TrashFixture, EachTrashingGetsAnEntryOfItsOwn)
{
    // A file left in the Trash without its record still holds its name.
    fs::create_directories(homeTrash() / "files");
    fs::create_directories(homeTrash() / "info");
    // song.mp3 in files is taken but has no record, so the Trash must pick another name rather
    // than overwrite it.
    WriteBytes(homeTrash() / "files/song.mp3", TextBytes("orphan"));
    fs::create_directory(dir / "other");
    WriteBytes(dir / "other/song.mp3", TextBytes("another original"));
    WriteBytes(dir / "other/.song.mp3.part", Result);

    ASSERT_TRUE(ReplaceWithResult(source, result, environment).ok());
    ASSERT_TRUE(ReplaceWithResult(dir / "other/song.mp3", dir / "other/.song.mp3.part", environment).ok());

    EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3"), TextBytes("orphan"));
    // The first trashing skips song.mp3, held by the orphan, and gets the suffix .2; the second
    // trashing then gets .3.
    EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3.2"), Original);
    EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3.3"), TextBytes("another original"));
    EXPECT_EQ(NamesIn(homeTrash() / "info"),
        (std::set<std::string> { "song.mp3.2.trashinfo", "song.mp3.3.trashinfo" }));
    // The second record holds its own source's resolved path.
    EXPECT_EQ(Lines(ReadText(homeTrash() / "info/song.mp3.3.trashinfo")).at(1),
        "Path=" + fs::canonical(dir / "other/song.mp3").string());
}

// --- A kill at each step -------------------------------------------------------------------------

struct KillCase
{
    const char *name;
    // The step whose hook kills the child.
    ReplaceStep step;
    // Copied to hooks.withoutExchange in the child.
    bool withoutExchange;
    // Whether the source's name may be empty right after the kill.
    bool nameMayBeEmpty;
    // Whether the result has replaced the source once the leftovers are settled.
    bool replaced;
};

void PrintTo(const KillCase &c, std::ostream *os)
{
    *os << c.name;
}

class KilledReplaceTest : public TrashFixture, public testing::WithParamInterface<KillCase>
{
};

TEST_P(KilledReplaceTest, NothingIsLostAndALaterRunFinishes)
{
    const KillCase &c = GetParam();
    // The replace runs in a forked child, so the kill at the chosen step ends only that child. The
    // parent then inspects what is left on disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplaceHooks hooks;
        hooks.withoutExchange = c.withoutExchange;
        // Raised inside the hook, SIGKILL stops the child right after the step is reached, with no
        // cleanup run.
        hooks.reached = [&c](ReplaceStep step) {
            if (step == c.step)
                ::raise(SIGKILL);
        };
        const ReplaceOutcome outcome = ReplaceWithResult(source, result, environment, hooks);
        ::_exit(outcome.ok() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Any other ending means the child ran past the step or died some other way.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the step was never reached";

    // Counting files by content over the whole test folder, Trash and leftovers included, shows
    // that neither file was lost or duplicated.
    const auto holdsOriginal = FilesHolding(dir.path(), Original);
    const auto holdsResult = FilesHolding(dir.path(), Result);
    EXPECT_EQ(holdsOriginal.size(), 1u) << "the original is somewhere, once";
    EXPECT_EQ(holdsResult.size(), 1u) << "the result is somewhere, once";
    // Only the no-exchange kill after the original is trashed may leave the name empty: the
    // original has gone to the Trash and the result is not yet placed.
    if (!c.nameMayBeEmpty) {
        const Bytes atName = ReadBytes(source);
        EXPECT_TRUE(atName == Original || atName == Result) << "the name holds a complete file";
    }

    // The later run's sweep settles whatever the kill left in music.
    FinishInterruptedReplaces(music, environment);

    EXPECT_EQ(NamesIn(music), std::set<std::string> { "song.mp3" }) << "no leftover stays";
    // Once the original has moved, the sweep completes the replace; before that, it undoes the
    // replace and drops the record.
    if (c.replaced) {
        EXPECT_EQ(ReadBytes(source), Result);
        EXPECT_EQ(NamesIn(homeTrash() / "files"), std::set<std::string> { "song.mp3" });
        EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3"), Original);
        EXPECT_EQ(Lines(ReadText(homeTrash() / "info/song.mp3.trashinfo")).at(1), "Path=" + source.string());
    } else {
        EXPECT_EQ(ReadBytes(source), Original);
        EXPECT_TRUE(NamesIn(homeTrash() / "files").empty());
        EXPECT_TRUE(NamesIn(homeTrash() / "info").empty()) << "no record of a trashing that did not happen";
    }
}

// In both ways, a kill up to InfoWritten is rolled back and a kill from OriginalMoved on is
// completed. Only the no-exchange way may show an empty name in between.
INSTANTIATE_TEST_SUITE_P(Steps, KilledReplaceTest,
    testing::Values(KillCase { "after_holding_result", ReplaceStep::ResultHeld, false, false, false },
        KillCase { "after_writing_info", ReplaceStep::InfoWritten, false, false, false },
        KillCase { "after_exchange", ReplaceStep::OriginalMoved, false, false, true },
        KillCase { "after_trashing", ReplaceStep::Finished, false, false, true },
        KillCase { "no_exchange_after_holding_result", ReplaceStep::ResultHeld, true, false, false },
        KillCase { "no_exchange_after_writing_info", ReplaceStep::InfoWritten, true, false, false },
        KillCase { "no_exchange_after_trashing_original", ReplaceStep::OriginalMoved, true, true, true },
        KillCase { "no_exchange_after_placing_result", ReplaceStep::Finished, true, false, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(TrashFixture, LeftoverThatIsNeitherFileIsKept)
{
    // Held names carry the inodes of both files; a file matching neither may be anything.
    const fs::path stranger = music / ".song.mp3.1.2.brim-replacing";
    WriteBytes(stranger, TextBytes("unknown"));
    // The name fits the leftover pattern, so the sweep must consider it.
    ASSERT_TRUE(IsReplaceLeftover(stranger.filename().string()));

    const FinishedReplaces finished = FinishInterruptedReplaces(music, environment);

    // Its content matches neither file, so it stays as it is and is counted as kept.
    EXPECT_EQ(finished.kept, 1);
    EXPECT_EQ(ReadBytes(stranger), TextBytes("unknown"));
    EXPECT_EQ(ReadBytes(source), Original);
}

// --- A failure after the record is written puts everything back ------------------------------------

class LateFailureTest : public TrashFixture, public testing::WithParamInterface<bool>
{
};

TEST_P(LateFailureTest, TrashNameTakenAfterTheRecordChangesNothing)
{
    ReplaceHooks hooks;
    // Runs once with each way: true asks for the path without the exchange.
    hooks.withoutExchange = GetParam();
    // Something else takes the Trash name between the record and the move.
    hooks.reached = [this](ReplaceStep step) {
        // The intruder takes song.mp3 in the Trash after the record exists and before the original
        // moves there.
        if (step == ReplaceStep::InfoWritten)
            WriteBytes(homeTrash() / "files/song.mp3", TextBytes("intruder"));
    };

    const ReplaceOutcome outcome = ReplaceWithResult(source, result, environment, hooks);

    // The name clash fails the move, and everything done before it is put back.
    EXPECT_EQ(outcome.failure, ReplaceFailure::CannotMoveOriginal);
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(ReadBytes(source), Original);
    EXPECT_EQ(ReadBytes(result), Result);
    EXPECT_EQ(NamesIn(music), (std::set<std::string> { "song.mp3", ".song.mp3.part" }));
    // The intruder's file is not touched, and the record written for the failed move is removed.
    EXPECT_EQ(ReadBytes(homeTrash() / "files/song.mp3"), TextBytes("intruder"));
    EXPECT_TRUE(NamesIn(homeTrash() / "info").empty());
}

// Names each run after the way it takes.
INSTANTIATE_TEST_SUITE_P(Ways, LateFailureTest, testing::Bool(),
    [](const auto &info) { return info.param ? "without_exchange" : "with_exchange"; });

} // namespace
