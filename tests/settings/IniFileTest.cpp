/*
 * Exercises IniFile on real files in a temporary folder. It covers defaults for a missing file or
 * key, creating the file and its parent folders on first write, keeping every untouched byte,
 * re-reading the file on each call, capping read strings at MaxValueBytes, and strict parsing of
 * 32-bit decimal integers. Failing writes must leave the old file whole with no extra entry beside
 * it. Some cases change permissions, the umask or the file size limit and restore them before
 * asserting. Cases that rely on permission checks skip under root.
 */
#include "IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives the file's bytes as a string so whole expected texts can be written as literals.
std::string ReadText(const fs::path &path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Used to prove a write left nothing beside the settings file. Entry order is unspecified, so
// callers compare only against one-name lists.
std::vector<std::string> FolderEntries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Keeps the permission bits together with setuid, setgid and sticky, and drops the file type. A
// failed stat gives 0, so a missing file never matches an expected mode. stat follows links.
mode_t Mode(const fs::path &path)
{
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Members initialise in declaration order, so the folder exists before path is built from it and
// before ini is made on that path, which does not exist yet.
class IniFileTest : public testing::Test
{
protected:
    TempDir dir;
    fs::path path = dir / "brimtoller.ini";
    IniFile ini { path };
};

// Reads fall back to defaults without creating the file.
TEST_F(IniFileTest, MissingFileReadsDefaultsAndIsNotCreatedByReading)
{
    EXPECT_EQ(ini.path(), path);
    EXPECT_EQ(ini.ReadString("常规   ", "目录", "/fallback/"), "/fallback/");
    EXPECT_EQ(ini.ReadInteger("常规   ", "比特率", 5), 5);
    EXPECT_FALSE(fs::exists(path));
}

// A folder standing in the file's place reads as defaults and cannot be written.
TEST_F(IniFileTest, FolderInPlaceOfTheFileReadsDefaults)
{
    fs::create_directory(path);
    EXPECT_EQ(ini.ReadString("s", "k", "d"), "d");
    EXPECT_EQ(ini.ReadInteger("s", "k", 3), 3);
    EXPECT_FALSE(ini.WriteString("s", "k", "v"));
}

// The window's save followed by the settings dialog's write, as they reach the file.
TEST_F(IniFileTest, FirstWriteCreatesTheFileAndLaterWritesFillIt)
{
    // Names are passed with trailing blanks and stored trimmed. The second write of 品质 replaces
    // its value in place, so 9 stays in second position. Reads with different blank counts still
    // find every key.
    ASSERT_TRUE(ini.WriteString("常规   ", "目录", "/home/用户/音乐/"));
    ASSERT_TRUE(ini.WriteInteger("常规   ", "品质   ", 7));
    ASSERT_TRUE(ini.WriteInteger("常规   ", "比特率", 5));
    ASSERT_TRUE(ini.WriteInteger("常规   ", "模式", 0));
    ASSERT_TRUE(ini.WriteInteger("常规   ", "优先级  ", -1));
    ASSERT_TRUE(ini.WriteInteger("设置", "AddFiles", 2));
    ASSERT_TRUE(ini.WriteInteger("常规   ", "品质   ", 9));

    EXPECT_EQ(ReadText(path),
        "[常规]\n目录=/home/用户/音乐/\n品质=9\n比特率=5\n模式=0\n优先级=-1\n"
        "[设置]\nAddFiles=2\n");
    EXPECT_EQ(ini.ReadString("常规   ", "目录", ""), "/home/用户/音乐/");
    EXPECT_EQ(ini.ReadInteger("常规   ", "优先级  ", 1), -1);
    EXPECT_EQ(ini.ReadInteger("设置    ", "AddFiles", 3), 2);
}

TEST_F(IniFileTest, FirstWriteCreatesMissingParentFolders)
{
    // Both folder levels are missing before the write.
    const fs::path nested = dir / "config" / "brimtoller" / "brimtoller.ini";
    IniFile nestedIni(nested);
    ASSERT_TRUE(nestedIni.WriteString("s", "k", "v"));
    EXPECT_EQ(ReadText(nested), "[s]\nk=v\n");
}

TEST_F(IniFileTest, WriteKeepsEveryOtherByte)
{
    // The file has a byte order mark, a comment, CRLF endings, a padded header, a spaced key, an
    // unknown key, a blank and a junk line, and no final line ending. Only 3 becomes 8, then CRLF
    // closes the last line and the new section follows with CRLF.
    const std::string before = "\xEF\xBB\xBF; written by hand\r\n[常规   ]\r\n品质 = 3\r\nunknown=x\r\n\r\n"
                               "junk line\r\n[other]\r\nk=1";
    WriteBytes(path, TextBytes(before));
    ASSERT_TRUE(ini.WriteInteger("常规", "品质", 8));
    ASSERT_TRUE(ini.WriteString("设置", "AddFiles", "1"));
    EXPECT_EQ(ReadText(path),
        "\xEF\xBB\xBF; written by hand\r\n[常规   ]\r\n品质 = 8\r\nunknown=x\r\n\r\n"
        "junk line\r\n[other]\r\nk=1\r\n[设置]\r\nAddFiles=1\r\n");
}

// Another program (or another IniFile) changing the file between two operations is seen at once.
TEST_F(IniFileTest, NothingIsCachedBetweenOperations)
{
    WriteBytes(path, TextBytes("[s]\nk=1\n"));
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 1);
    // The file is rewritten behind the IniFile's back, and the next read must see 2.
    WriteBytes(path, TextBytes("[s]\nk=2\nother=x\n"));
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 2);

    IniFile second(path);
    ASSERT_TRUE(second.WriteInteger("s", "k", 3));
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 3);
    // Writing j keeps the k=3 and other=x the other writer left, so the text is read again before
    // each edit.
    ASSERT_TRUE(ini.WriteInteger("s", "j", 4));
    EXPECT_EQ(ReadText(path), "[s]\nk=3\nother=x\nj=4\n");
}

TEST_F(IniFileTest, LongTextIsCutTo2047Bytes)
{
    // A string of exactly MaxValueBytes reads back whole, while MaxValueBytes 'b's followed by
    // "cdef" reads back as the 'b's alone.
    const std::string exact(IniFile::MaxValueBytes, 'a');
    const std::string longer = std::string(IniFile::MaxValueBytes, 'b') + "cdef";
    ASSERT_TRUE(ini.WriteString("s", "exact", exact));
    ASSERT_TRUE(ini.WriteString("s", "longer", longer));
    EXPECT_EQ(ini.ReadString("s", "exact", ""), exact);
    EXPECT_EQ(ini.ReadString("s", "longer", ""), std::string(IniFile::MaxValueBytes, 'b'));
    // The file itself holds the whole value.
    EXPECT_NE(ReadText(path).find(longer), std::string::npos);
}

TEST_F(IniFileTest, RefusedValueLeavesTheFileUnchanged)
{
    const Bytes before = TextBytes("[s]\nk=1\n");
    WriteBytes(path, before);
    // The embedded line feed would add a section with its own k, so the write is refused before
    // anything reaches the folder.
    EXPECT_FALSE(ini.WriteString("s", "k", "/music/a\n[s]\nk=2/"));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string> { "brimtoller.ini" });
}

// ---- integers ---------------------------------------------------------------------------------

struct IntegerCase
{
    const char *name;
    std::string_view text;
    // A value must equal the expected number; an empty optional means the read must fall back to
    // the default.
    std::optional<std::int32_t> expected; // nothing: reads as the default
};

void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << c.name;
}

class IniFileInteger : public testing::TestWithParam<IntegerCase>
{
};

// Each case writes "[s]\nk=<text>\n". The default 12345 is no expected number, so a fallback is
// always visible.
TEST_P(IniFileInteger, ReadsWholeDecimalNumbers)
{
    const IntegerCase &c = GetParam();
    TempDir dir;
    WriteBytes(dir / "a.ini", TextBytes("[s]\nk=" + std::string(c.text) + "\n"));
    const IniFile ini(dir / "a.ini");
    constexpr std::int32_t defaultValue = 12345;
    EXPECT_EQ(ini.ReadInteger("s", "k", defaultValue), c.expected.value_or(defaultValue));
}

// Accepted are one optional sign, leading zeros, surrounding blanks and the full int32 range.
// Anything out of range, followed by other text, with a second sign, a fraction, an exponent, a
// hex prefix or full-width digits reads as the default.
const IntegerCase integerCases[] = {
    { "Plain", "5", 5 },
    { "Negative", "-3", -3 },
    { "PlusSign", "+7", 7 },
    { "Blanks", " \t42 ", 42 },
    { "LeadingZeros", "007", 7 },
    { "Largest", "2147483647", std::numeric_limits<std::int32_t>::max() },
    { "Smallest", "-2147483648", std::numeric_limits<std::int32_t>::min() },
    { "AboveLargest", "2147483648", std::nullopt },
    { "BelowSmallest", "-2147483649", std::nullopt },
    { "Huge", "99999999999999999999", std::nullopt },
    { "Empty", "", std::nullopt },
    { "Word", "abc", std::nullopt },
    { "TrailingText", "12abc", std::nullopt },
    { "TwoNumbers", "1 2", std::nullopt },
    { "Fraction", "1.5", std::nullopt },
    { "Exponent", "1e3", std::nullopt },
    { "Hexadecimal", "0x10", std::nullopt },
    { "SignOnly", "-", std::nullopt },
    { "TwoSigns", "+-1", std::nullopt },
    { "FullWidthDigits", "５", std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Cases, IniFileInteger, testing::ValuesIn(integerCases),
    [](const auto &info) { return std::string(info.param.name); });

// The extremes and zero are written in plain decimal, in write order, under the section the first
// write created.
TEST_F(IniFileTest, IntegersAreWrittenInDecimal)
{
    ASSERT_TRUE(ini.WriteInteger("s", "min", std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(ini.WriteInteger("s", "zero", 0));
    ASSERT_TRUE(ini.WriteInteger("s", "max", std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(ReadText(path), "[s]\nmin=-2147483648\nzero=0\nmax=2147483647\n");
}

// ---- failing writes ---------------------------------------------------------------------------

// Root may write any file, yet a file without any write bit stays read-only.
TEST_F(IniFileTest, FileWithoutWriteBitsIsNotWritten)
{
    const Bytes before = TextBytes("[常规]\n品质=3\n");
    WriteBytes(path, before);
    // The mode becomes 0444.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_FALSE(ini.WriteInteger("常规", "品质", 4));
    // Adding a key is refused just like changing one.
    EXPECT_FALSE(ini.WriteInteger("常规", "新键", 4));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string> { "brimtoller.ini" });
    EXPECT_EQ(ini.ReadInteger("常规", "品质", 0), 3);
}

TEST_F(IniFileTest, FolderThatCannotHoldTheFile)
{
    // A regular file sits where the parent folder should be.
    WriteBytes(dir / "plain", TextBytes("not a folder"));
    IniFile blocked(dir / "plain" / "brimtoller.ini");
    EXPECT_FALSE(blocked.WriteString("s", "k", "v"));
    EXPECT_EQ(ReadText(dir / "plain"), "not a folder");
}

// chmod does not stop root, so these run only for ordinary users.
TEST_F(IniFileTest, FolderWithoutWritePermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    WriteBytes(folder / "existing.ini", TextBytes("[s]\nk=1\n"));
    // The folder becomes 0500: it can be listed and entered, but nothing can be created in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    IniFile missing(folder / "new.ini");
    EXPECT_FALSE(missing.WriteString("s", "k", "v"));
    EXPECT_FALSE(fs::exists(folder / "new.ini"));
    // The file itself is writable, but it cannot be replaced safely.
    IniFile existing(folder / "existing.ini");
    EXPECT_FALSE(existing.WriteString("s", "k", "2"));
    EXPECT_EQ(ReadText(folder / "existing.ini"), "[s]\nk=1\n");
}

TEST_F(IniFileTest, FileWritableOnlyByOthers)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root passes every permission check";
    WriteBytes(path, TextBytes("[s]\nk=1\n"));
    // The process owns the file, so only the owner's read bit applies and the group's write bit
    // does not help.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::group_write);
    EXPECT_FALSE(ini.WriteString("s", "k", "2"));
    EXPECT_EQ(ReadText(path), "[s]\nk=1\n");
}

// Writing a file whose old text cannot be read would throw the other keys away.
TEST_F(IniFileTest, UnreadableFileIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    WriteBytes(path, TextBytes("[s]\nk=1\nother=2\n"));
    // The mode becomes 0200, write only. The read bit is added back only so that the test can
    // check the text.
    fs::permissions(path, fs::perms::owner_write);
    EXPECT_FALSE(ini.WriteString("s", "k", "2"));
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(ReadText(path), "[s]\nk=1\nother=2\n");
}

// The disk refusing data halfway (here a file size limit) leaves the old file whole and no
// temporary file behind.
TEST_F(IniFileTest, WriteThatFailsHalfwayLeavesTheOriginal)
{
    const Bytes before = TextBytes("[s]\nk=1\nother=2\n");
    WriteBytes(path, before);

    struct rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
    // process.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 4096 bytes is less than the 10000-byte value, so the write fails partway.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini.WriteString("s", "k", std::string(10000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string> { "brimtoller.ini" });
    // The same value goes in once the disk takes it.
    EXPECT_TRUE(ini.WriteString("s", "k", std::string(10000, 'x')));
}

// ---- what a write keeps -----------------------------------------------------------------------

TEST_F(IniFileTest, WriteKeepsPermissionsAndLeavesNoTemporaryFile)
{
    WriteBytes(path, TextBytes("[s]\nk=1\n"));
    // The mode becomes 0640, and the write must keep it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(ini.WriteInteger("s", "k", 2));
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string> { "brimtoller.ini" });
}

TEST_F(IniFileTest, NewFileGetsTheUsualPermissions)
{
    // Under umask 022 a new file is expected at 0644, i.e. 0666 without group and other write. The
    // umask is restored before asserting.
    const mode_t saved = ::umask(022);
    const bool written = ini.WriteInteger("s", "k", 1);
    ::umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(Mode(path), 0644u);
}

TEST_F(IniFileTest, WriteThroughSymbolicLinkEditsItsTarget)
{
    fs::create_directory(dir / "real");
    const fs::path target = dir / "real" / "settings.ini";
    WriteBytes(target, TextBytes("[s]\nk=1\n"));
    // The link is relative, resolved from the folder holding path.
    fs::create_symlink(fs::path("real") / "settings.ini", path);

    ASSERT_TRUE(ini.WriteInteger("s", "k", 2));
    // The write edits the target and leaves the name as a link.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(ReadText(target), "[s]\nk=2\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", 0), 2);
}

} // namespace
