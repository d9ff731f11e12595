// Where results go in a folder that mirrors the sources: the shared root, the names a card's file
// system takes, the kind of file system read from a mountinfo table, and the targets that would meet.
#include "ResultPlacement.h"
#include "MountInfo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Builds the long names that the length cases need. A count of 0 gives an empty string.
std::string Repeat(std::string_view text, std::size_t count)
{
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// ---- The shared root ------------------------------------------------------------------------------

struct RootCase
{
    // Used by PrintTo and by the naming lambda as the test's suffix, so it must be a valid gtest
    // name and unique within its suite.
    const char *name;
    std::vector<fs::path> sources;
    std::string root;
};

// gtest calls this overload when it prints a failing parameter, so a failure shows only the case
// name and not the whole path vector.
void PrintTo(const RootCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommonRootTest : public testing::TestWithParam<RootCase>
{
};

// Compares native strings, so the expected root must be spelled exactly, with no trailing
// separator. With no sources the result is an empty path.
TEST_P(CommonRootTest, IsTheDeepestFolderHoldingAll)
{
    EXPECT_EQ(CommonRoot(GetParam().sources).native(), GetParam().root);
}

// The Nested cases give the same answer in either order. "/m/Ab" and "/m/A" share the characters
// "/m/A" but only the folder "/m", so the root is found by whole components. Dot and dot-dot
// components are removed before comparing.
const RootCase rootCases[] = {
    { "OneFile", { "/m/A/b.mp3" }, "/m/A" },
    { "Siblings", { "/m/A/b.mp3", "/m/A/c.mp3" }, "/m/A" },
    { "Cousins", { "/m/A/b.mp3", "/m/C/d/e.mp3" }, "/m" },
    { "NestedBelowTheFirst", { "/m/A/b.mp3", "/m/A/x/y/c.mp3" }, "/m/A" },
    { "NestedAboveTheFirst", { "/m/A/x/y/c.mp3", "/m/A/b.mp3" }, "/m/A" },
    { "SharedStringPrefixIsNoFolder", { "/m/Ab/x.mp3", "/m/A/y.mp3" }, "/m" },
    { "OnlyTheRootIsShared", { "/a/x.mp3", "/b/y.mp3" }, "/" },
    { "FileInTheRoot", { "/x.mp3" }, "/" },
    { "DotComponentsAreNormalised", { "/m/./A/b.mp3", "/m/A/C/../c.mp3" }, "/m/A" },
    { "NoSources", {}, "" },
};
// Turns each case name into the test suffix, for example
// Sources/CommonRootTest.IsTheDeepestFolderHoldingAll/OneFile.
INSTANTIATE_TEST_SUITE_P(Sources, CommonRootTest, testing::ValuesIn(rootCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The mirrored target ------------------------------------------------------------------------

constexpr FileSystemKind Plain {};
// Both flags are set here, while Plain leaves both false. One of the flags is ignoresCase, which
// the collision test reads; KindOfMountTest always sets the two together.
constexpr FileSystemKind Windows { true, true };

struct TargetCase
{
    const char *name;
    std::string source;
    std::string root;
    // Empty when the source has no place below the target folder.
    std::string target;
};

void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlainTargetTest : public testing::TestWithParam<TargetCase>
{
};

TEST_P(PlainTargetTest, MirrorsTheSourceUnderItsOwnName)
{
    // The target folder is fixed at "/card". With Plain every name is copied byte for byte, and
    // only the part below the root is kept.
    EXPECT_EQ(MirroredTarget(GetParam().source, GetParam().root, "/card", Plain).native(), GetParam().target);
}

// Sources outside the root give an empty path, and so does a source equal to the root. "/mx" is
// not under "/m" because whole components are compared. A trailing slash on the root changes
// nothing. Under Plain, the characters that Windows forbids, trailing dots and invalid UTF-8 all
// pass through unchanged.
const TargetCase plainTargetCases[] = {
    { "OneLevel", "/m/A/b.mp3", "/m", "/card/A/b.mp3" },
    { "TwoLevels", "/m/C/d/e.mp3", "/m", "/card/C/d/e.mp3" },
    { "FileInTheRoot", "/m/A/b.mp3", "/m/A", "/card/b.mp3" },
    { "RootIsSlash", "/m/A/b.mp3", "/", "/card/m/A/b.mp3" },
    { "RootWithTrailingSlash", "/m/A/b.mp3", "/m/", "/card/A/b.mp3" },
    { "SpecialCharactersKept", "/m/A?/b:c*.mp3", "/m", "/card/A?/b:c*.mp3" },
    { "TrailingDotKept", "/m/A./b.mp3.", "/m", "/card/A./b.mp3." },
    { "InvalidUtf8Kept", "/m/\xff\xfe/\xc4rger.mp3", "/m", "/card/\xff\xfe/\xc4rger.mp3" },
    { "OutsideTheRoot", "/n/b.mp3", "/m", "" },
    { "RootIsOnlyAStringPrefix", "/mx/b.mp3", "/m", "" },
    { "SourceIsTheRoot", "/m", "/m", "" },
};
INSTANTIATE_TEST_SUITE_P(Sources, PlainTargetTest, testing::ValuesIn(plainTargetCases),
    [](const auto &info) { return std::string(info.param.name); });

struct MappedCase
{
    const char *name;
    // Below "/m", and below "/card".
    std::string source;
    std::string target;
};

void PrintTo(const MappedCase &c, std::ostream *os)
{
    *os << c.name;
}

class MappedTargetTest : public testing::TestWithParam<MappedCase>
{
};

TEST_P(MappedTargetTest, TakesNamesTheCardCanHold)
{
    // The table holds only the relative parts, and the test adds "/m/" to the source and "/card/"
    // to the expected target.
    EXPECT_EQ(MirroredTarget("/m/" + GetParam().source, "/m", "/card", Windows).native(),
        "/card/" + GetParam().target);
}

// Three bytes of UTF-8 that count as one unit toward the name limit, so byte length and unit
// length differ.
const std::string Song = "\xe6\xad\x8c"; // 歌, one UTF-16 unit in three bytes
// Counts as two units, so a cut may not split it. The limit cases check whether the whole
// character fits.
const std::string Astral = "\xf0\x9f\x8e\xb5"; // U+1F3B5, two UTF-16 units in four bytes

// A component may hold 255 UTF-16 units, and invalid bytes count one each. When it is too long,
// the stem is cut and the extension kept: 256 "a" plus ".mp3" gives 251 + 4 = 255. In "." + Song
// the extension is two units, leaving 253 for the stem. 250 "a" plus Astral is 252 units, and
// adding ".mp3" makes 256, so Astral is dropped. With 249 "a" the total is exactly 255. A name
// without a dot is simply cut at 255, then loses the blank it ends in.
const MappedCase mappedCases[] = {
    { "Backslash", "a\\b.mp3", "a_b.mp3" },
    { "Colon", "a:b.mp3", "a_b.mp3" },
    { "Star", "a*b.mp3", "a_b.mp3" },
    { "Question", "a?b.mp3", "a_b.mp3" },
    { "Quote", "a\"b.mp3", "a_b.mp3" },
    { "Less", "a<b.mp3", "a_b.mp3" },
    { "Greater", "a>b.mp3", "a_b.mp3" },
    { "Pipe", "a|b.mp3", "a_b.mp3" },
    { "AllSpecialsInFolders", "AC:DC/<Live>/What?.mp3", "AC_DC/_Live_/What_.mp3" },
    { "ControlCharacters", "a\x01z\tb\x1f\x7f.mp3", "a_z_b__.mp3" },
    { "OtherCharactersKept", "Caf\xc3\xa9 & Friends/#1 (Live) [" + Song + "].mp3",
        "Caf\xc3\xa9 & Friends/#1 (Live) [" + Song + "].mp3" },
    { "TrailingDotsOfAFolder", "Vol.../b.mp3", "Vol/b.mp3" },
    { "TrailingDotsAndBlanksOfAFile", "b.mp3. .. ", "b.mp3" },
    { "InnerDotsAndBlanksKept", " .a . b.mp3", " .a . b.mp3" },
    { "FolderOfDotsOnly", "... /b.mp3", "_/b.mp3" },
    { "FileOfBlanksOnly", "A/   ", "A/_" },
    { "ExactlyTheLongestName", Repeat("a", 251) + ".mp3", Repeat("a", 251) + ".mp3" },
    { "LongAsciiNameKeepsItsExtension", Repeat("a", 256) + ".mp3", Repeat("a", 251) + ".mp3" },
    { "LongCjkNameCountsCharactersNotBytes", Repeat(Song, 296) + ".mp3", Repeat(Song, 251) + ".mp3" },
    { "NonAsciiExtensionCountsUnits", Repeat("a", 300) + "." + Song, Repeat("a", 253) + "." + Song },
    { "LongFolderName", Repeat("f", 300) + "/b.mp3", Repeat("f", 255) + "/b.mp3" },
    { "AstralCharacterThatWouldCrossTheLimit", Repeat("a", 250) + Astral + "bbb.mp3",
        Repeat("a", 250) + ".mp3" },
    { "AstralCharacterThatJustFits", Repeat("a", 249) + Astral + "bbb.mp3",
        Repeat("a", 249) + Astral + ".mp3" },
    { "InvalidBytesCountOneEach", Repeat("\xff", 300) + ".mp3", Repeat("\xff", 251) + ".mp3" },
    { "CutDropsTheBlankItEndsIn", Repeat("a", 254) + " and more", Repeat("a", 254) },
    { "OverlongExtensionIsCutWithTheName", "x." + Repeat("e", 300), "x." + Repeat("e", 253) },
};
INSTANTIATE_TEST_SUITE_P(Names, MappedTargetTest, testing::ValuesIn(mappedCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- The kind of file system --------------------------------------------------------------------

// Mounts as this machine lists them, with a card, two FUSE drivers and a nested mount added.
const std::string Mounts
    = "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard,no_prefetch_block_bitmaps,"
      "resv_strict,resuid=65534,resgid=65534\n"
      "60 28 0:40 / /media rw,nosuid shared:5 - tmpfs tmpfs rw,size=4k\n"
      "61 60 8:17 / /media/MY\\040CARD rw,nosuid,nodev,relatime shared:120 master:3 - vfat "
      "/dev/sdb1 rw,fmask=0022,dmask=0022,codepage=437,iocharset=utf8,shortname=mixed\n"
      "62 61 8:33 / /media/MY\\040CARD/inner rw,relatime - ext4 /dev/sdc1 rw\n"
      "63 60 8:49 / /media/Backup rw,nosuid,nodev,relatime shared:121 - fuseblk /dev/sdd1 "
      "rw,user_id=0,group_id=0,default_permissions,allow_other,blksize=4096\n"
      "64 60 8:65 / /media/Stick rw,relatime - exfat /dev/sde1 rw,fmask=0022,iocharset=utf8\n"
      "65 60 0:50 / /media/Remote rw,nosuid,nodev,relatime - fuse.sshfs host:/srv rw\n"
      "66 60 8:81 / /media/Player rw,relatime - tmpfs tmpfs rw\n"
      "67 60 8:81 / /media/Player rw,relatime - vfat /dev/sdf1 rw\n"
      "68 60 8:97 / /media/Tab\\011and\\134slash rw - ntfs3 /dev/sdg1 rw\n";

struct MountCase
{
    const char *name;
    std::string path;
    std::string mountPoint;
    std::string type;
    FileSystemKind kind;
};

void PrintTo(const MountCase &c, std::ostream *os)
{
    *os << c.name;
}

class MountOfTest : public testing::TestWithParam<MountCase>
{
};

// Parses the fixed table, not this machine's mounts, so the results do not depend on the host. The
// mount chosen must be the one with the longest mount point that contains the path by whole
// components.
TEST_P(MountOfTest, LongestMountPointWins)
{
    const MountInfo info = MountInfo::Parse(Mounts);
    const MountEntry *mount = info.MountOf(GetParam().path);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->mountPoint.native(), GetParam().mountPoint);
    EXPECT_EQ(mount->type, GetParam().type);
    // The kind comes only from the chosen entry, so a nested ext4 mount inside the card is Plain
    // again.
    EXPECT_EQ(MountInfo::KindOfMount(*mount), GetParam().kind);
}

const MountCase mountCases[] = {
    { "RootOfThisMachine", "/work/music/a.mp3", "/", "ext4", Plain },
    { "BlankInTheMountPoint", "/media/MY CARD/A/b.mp3", "/media/MY CARD", "vfat", Windows },
    { "MountPointItself", "/media/MY CARD", "/media/MY CARD", "vfat", Windows },
    { "NestedMountInsideTheCard", "/media/MY CARD/inner/b.mp3", "/media/MY CARD/inner", "ext4", Plain },
    { "StringPrefixIsNoMountPoint", "/media/MY CARDS/b.mp3", "/media", "tmpfs", Plain },
    { "FuseblkFromADevice", "/media/Backup/b.mp3", "/media/Backup", "fuseblk", Windows },
    { "ExfatInTheKernel", "/media/Stick/b.mp3", "/media/Stick", "exfat", Windows },
    { "FuseOverTheNetwork", "/media/Remote/b.mp3", "/media/Remote", "fuse.sshfs", Plain },
    { "LaterMountOnTheSamePointIsOnTop", "/media/Player/b.mp3", "/media/Player", "vfat", Windows },
    { "TabAndBackslashEscapes", "/media/Tab\tand\\slash/b.mp3", "/media/Tab\tand\\slash", "ntfs3", Windows },
};
INSTANTIATE_TEST_SUITE_P(Mounts, MountOfTest, testing::ValuesIn(mountCases),
    [](const auto &info) { return std::string(info.param.name); });

// Type, source and superblock options are the three fields after the lone "-" separator. The mount
// point is read from before the separator, with its escapes decoded.
TEST(MountInfoTest, ReadsTheSourceAndTheSuperblockOptions)
{
    const MountInfo info = MountInfo::Parse(Mounts);
    const MountEntry *mount = info.MountOf("/media/MY CARD/a.mp3");
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->source, "/dev/sdb1");
    EXPECT_EQ(mount->superOptions, "rw,fmask=0022,dmask=0022,codepage=437,iocharset=utf8,shortname=mixed");
}

TEST(MountInfoTest, PassesOverLinesWithoutTheFields)
{
    // Lines without a "-" field, or with fewer than three fields after it, are skipped. An empty
    // line and a line of one word are skipped too. No kept line covers "/no/separator", so MountOf
    // returns nullptr for it.
    const MountInfo info = MountInfo::Parse("garbage\n"
                                            "\n"
                                            "40 28 0:5 / /no/separator rw,relatime vfat /dev/sdb1 rw\n"
                                            "41 28 0:5 / /short rw - vfat\n"
                                            "42 28 0:6 / /card rw - vfat /dev/sdb1 rw\n"
                                            "43 28 0:7 / /card rw - ext4 /dev/sdc1 rw");
    // Two entries with the same mount point are both kept, in the order of their lines.
    ASSERT_EQ(info.mounts().size(), 2u);
    EXPECT_EQ(info.mounts()[0].mountPoint, "/card");
    EXPECT_EQ(info.mounts()[1].type, "ext4") << "the last line needs no newline";
    EXPECT_EQ(info.MountOf("/no/separator/a.mp3"), nullptr);
}

struct TypeCase
{
    const char *name;
    std::string type;
    std::string source;
    bool restricted;
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class KindOfMountTest : public testing::TestWithParam<TypeCase>
{
};

TEST_P(KindOfMountTest, RestrictsNamesOnWindowsFileSystemsOnly)
{
    // The fields are mount point, type, source and superblock options, in that order. The options
    // are fixed here, so only the type and the source decide the kind.
    const MountEntry mount { "/card", GetParam().type, GetParam().source, "rw" };
    const FileSystemKind expected { GetParam().restricted, GetParam().restricted };
    EXPECT_EQ(MountInfo::KindOfMount(mount), expected);
}

// Kernel FAT, exFAT and NTFS types are restricted. So is fuseblk from a device or named for such a
// driver, and fuse types whose subtype is one of those drivers. sshfs, plain fuse, a squashfuse
// fuseblk and the Linux file systems are not restricted. "vfatx" is not, which shows that the type
// is matched whole and not by substring.
const TypeCase typeCases[] = {
    { "Vfat", "vfat", "/dev/sdb1", true },
    { "Msdos", "msdos", "/dev/sdb1", true },
    { "Exfat", "exfat", "/dev/sdb1", true },
    { "Ntfs", "ntfs", "/dev/sdb1", true },
    { "Ntfs3", "ntfs3", "/dev/sdb1", true },
    { "FuseblkFromADevice", "fuseblk", "/dev/sdb1", true },
    { "FuseblkNamedNtfs3g", "fuseblk", "ntfs-3g", true },
    { "FuseblkNamedExfatFuse", "fuseblk", "exfat-fuse", true },
    { "FuseblkSubtypeNtfs3g", "fuseblk.ntfs-3g", "/dev/sdb1", true },
    { "FuseblkOtherSubtypeNamedFusefat", "fuseblk.fat", "fusefat", true },
    { "FuseblkOtherSubtype", "fuseblk.squashfuse", "/dev/loop0", false },
    { "FuseExfat", "fuse.exfat", "/dev/sdb1", true },
    { "FuseNtfs3g", "fuse.ntfs-3g", "/dev/sdb1", true },
    { "FuseFusefat", "fuse.fusefat", "/dev/sdb1", true },
    { "FuseSshfs", "fuse.sshfs", "host:/srv", false },
    { "PlainFuse", "fuse", "portal", false },
    { "Ext4", "ext4", "/dev/sdb1", false },
    { "Btrfs", "btrfs", "/dev/sdb1", false },
    { "Tmpfs", "tmpfs", "tmpfs", false },
    { "NameOnlyContainsFat", "vfatx", "/dev/sdb1", false },
};
INSTANTIATE_TEST_SUITE_P(Types, KindOfMountTest, testing::ValuesIn(typeCases),
    [](const auto &info) { return std::string(info.param.name); });

// A mountinfo line that mounts a vfat card on `point`, escaped as the kernel writes it.
std::string CardLine(const fs::path &point)
{
    // Only blanks are escaped, which is enough for the "MY CARD" folder. A root ext4 line comes
    // first, so paths outside the card still find a mount.
    std::string escaped;
    for (const char c : point.native())
        escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
    return "28 1 254:0 / / rw - ext4 /dev/vda rw\n90 28 8:17 / " + escaped
        + " rw,relatime - vfat /dev/sdb1 rw\n";
}

TEST(MountInfoTest, KindOfFollowsLinksIntoTheCard)
{
    TempDir dir;
    // The card's mount point is written in resolved form, because KindOf judges the resolved path.
    // The link case and the ".." case show this.
    const fs::path card = RealPath(dir.path()) / "MY CARD";
    fs::create_directory(card);
    fs::create_directory_symlink(card, dir / "link");
    const MountInfo info = MountInfo::Parse(CardLine(card));

    // The file and its folder "A" do not exist yet, so only the part of the path that exists can
    // be resolved.
    EXPECT_EQ(info.KindOf(card / "A" / "not-yet.mp3"), Windows) << "a folder still to be made";
    EXPECT_EQ(info.KindOf(dir / "link" / "b.mp3"), Windows) << "through a link";
    // ".." leaves the card before matching, so this path falls under the root ext4 mount.
    EXPECT_EQ(info.KindOf(card / ".." / "elsewhere.mp3"), Plain);
}

TEST(MountInfoTest, ReadsTheMountsOfThisProcess)
{
    // Reads this process's real mount table. Only the root entry is checked, since everything else
    // depends on the machine.
    const MountInfo info = MountInfo::ReadOwn();
    const MountEntry *root = info.MountOf("/");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPoint, "/");
    EXPECT_FALSE(root->type.empty());
}

// ---- Targets that meet ----------------------------------------------------------------------------

using Collisions = std::vector<std::optional<std::size_t>>;
// Marks a target that collides with no earlier one. Otherwise an entry holds the index of the
// first target of its group.
constexpr std::nullopt_t First = std::nullopt;

struct CollisionCase
{
    const char *name;
    std::vector<fs::path> targets;
    bool ignoresCase;
    Collisions collisions;
};

void PrintTo(const CollisionCase &c, std::ostream *os)
{
    *os << c.name;
}

class TargetCollisionsTest : public testing::TestWithParam<CollisionCase>
{
};

TEST_P(TargetCollisionsTest, LaterOnesOfAGroupCollideWithTheFirst)
{
    // The result has one entry per target, in input order.
    EXPECT_EQ(TargetCollisions(GetParam().targets, GetParam().ignoresCase), GetParam().collisions);
}

// In ThreeOfAName, indices 1 and 3 both point to 0, the first target of the group, and not to the
// nearest earlier one. When case is ignored the whole path is folded, including non-ASCII letters;
// different files in folders that differ only by case still stay apart. Invalid bytes are not
// treated as letters. Paths are normalised lexically, so "./" and "//" do not make a new target.
const CollisionCase collisionCases[] = {
    { "NoneShared", { "/card/A/b.mp3", "/card/C/b.mp3", "/card/A/c.mp3" }, false, { First, First, First } },
    { "Exact", { "/card/A/b.mp3", "/card/C/b.mp3", "/card/A/b.mp3" }, false, { First, First, 0 } },
    { "ThreeOfAName", { "/card/b.mp3", "/card/b.mp3", "/card/c.mp3", "/card/b.mp3" }, false,
        { First, 0, First, 0 } },
    { "TwoGroups", { "/card/b.mp3", "/card/c.mp3", "/card/c.mp3", "/card/b.mp3" }, true,
        { First, First, 1, 0 } },
    { "CaseOnlyWhereCaseIsIgnored", { "/card/A/Song.mp3", "/card/a/SONG.MP3" }, true, { First, 0 } },
    { "CaseOnlyOnExt4", { "/card/A/Song.mp3", "/card/a/SONG.MP3" }, false, { First, First } },
    { "FolderCaseOnlyDifferentFiles", { "/card/Pop/a.mp3", "/card/pop/b.mp3" }, true, { First, First } },
    { "LatinLettersFolded", { "/card/\xc3\x84rger.mp3", "/card/\xc3\xa4rger.mp3" }, true, { First, 0 } },
    { "CyrillicLettersFolded",
        { "/card/\xd0\x9f\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3",
            "/card/\xd0\xbf\xd0\xb5\xd1\x81\xd0\xbd\xd1\x8f.mp3" },
        true, { First, 0 } },
    { "LatinLettersOnExt4", { "/card/\xc3\x84rger.mp3", "/card/\xc3\xa4rger.mp3" }, false, { First, First } },
    // 0xC4 and 0xE4 are Ä and ä in Latin-1, but here they are bytes that are no UTF-8.
    { "InvalidBytesAreNotLetters", { "/card/\xc4rger.mp3", "/card/\xe4rger.mp3" }, true, { First, First } },
    { "InvalidByteIsNoCharacter", { "/card/\xe3.mp3", "/card/\xc3\x83.mp3" }, true, { First, First } },
    { "SpellingsOfOnePath", { "/card/A/b.mp3", "/card/./A//b.mp3" }, false, { First, 0 } },
};
INSTANTIATE_TEST_SUITE_P(Targets, TargetCollisionsTest, testing::ValuesIn(collisionCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TargetCollisionsTest, NamesThatMapAlikeOnACardCollide)
{
    // Under Windows the names become "What_.mp3", "What_.mp3" and "what.mp3". Index 1 then meets
    // index 0, while index 2 differs by its underscore even when case is ignored. Under Plain all
    // three keep their names and none meet.
    const std::vector<fs::path> sources = { "/m/A/What?.mp3", "/m/A/What_.mp3", "/m/A/what.mp3." };
    std::vector<fs::path> targets;
    for (const fs::path &source : sources)
        targets.push_back(MirroredTarget(source, "/m", "/card", Windows));
    EXPECT_EQ(TargetCollisions(targets, Windows.ignoresCase), (Collisions { First, 0, First }));
    targets.clear();
    for (const fs::path &source : sources)
        targets.push_back(MirroredTarget(source, "/m", "/card", Plain));
    EXPECT_EQ(TargetCollisions(targets, Plain.ignoresCase), (Collisions { First, First, First }));
}

// ---- A card filled a bit at a time ---------------------------------------------------------------

constexpr timespec SourceTime { 1700000000, 500000000 };

// No carry is done. With the base of 500000000 ns, offsets strictly between -500000000 and
// 500000000 keep tv_nsec valid. For example, (1, -400000000) gives one second later at 100000000
// ns, which is still later than the source.
timespec Shifted(long seconds, long nanoseconds)
{
    return { SourceTime.tv_sec + seconds, SourceTime.tv_nsec + nanoseconds };
}

// Sets the access and modification times together. AT_SYMLINK_NOFOLLOW stamps a link itself rather
// than the file it points to. An ASSERT failure here ends only this helper; the test goes on with
// the failure recorded.
void SetModified(const fs::path &path, timespec when)
{
    const timespec times[2] = { when, when };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct ExistingCase
{
    const char *name;
    // Puts something at the target; `source` is already there.
    std::function<void(const fs::path &target, const fs::path &source)> place;
    // The result that ExistingTargetIsNewer is expected to give.
    bool newer;
};

void PrintTo(const ExistingCase &c, std::ostream *os)
{
    *os << c.name;
}

// Captures the offsets by value, because the returned function runs later in the test body. It
// ignores the source.
std::function<void(const fs::path &, const fs::path &)> FileAt(long seconds, long nanoseconds)
{
    return [=](const fs::path &target, const fs::path &) {
        WriteBytes(target, TextBytes("result"));
        SetModified(target, Shifted(seconds, nanoseconds));
    };
}

class ExistingTargetTest : public testing::TestWithParam<ExistingCase>
{
};

TEST_P(ExistingTargetTest, OnlyALaterRegularFileIsNewer)
{
    TempDir dir;
    const fs::path source = dir / "song.mp3";
    const fs::path target = dir / "card-song.mp3";
    WriteBytes(source, TextBytes("source"));
    SetModified(source, SourceTime);
    // The source is written and stamped before place runs, so a case may refer to it.
    GetParam().place(target, source);
    EXPECT_EQ(ExistingTargetIsNewer(target, source), GetParam().newer);
}

// Times are compared to the nanosecond, both seconds and nanoseconds together. A folder or a link
// counts as not newer, even a link that leads to a later regular file and whose own time is later
// too.
const ExistingCase existingCases[] = {
    { "LaterBySeconds", FileAt(60, 0), true },
    { "LaterByANanosecond", FileAt(0, 1), true },
    { "SameTime", FileAt(0, 0), false },
    { "EarlierByANanosecond", FileAt(0, -1), false },
    { "EarlierBySeconds", FileAt(-60, 0), false },
    { "LaterSecondEarlierNanoseconds", FileAt(1, -400000000), true },
    { "Missing", [](const fs::path &, const fs::path &) {}, false },
    { "Folder",
        [](const fs::path &target, const fs::path &) {
            fs::create_directory(target);
            SetModified(target, Shifted(60, 0));
        },
        false },
    { "LinkToALaterFile",
        [](const fs::path &target, const fs::path &) {
            const fs::path other = target.parent_path() / "other.mp3";
            WriteBytes(other, TextBytes("other"));
            SetModified(other, Shifted(60, 0));
            fs::create_symlink(other, target);
            SetModified(target, Shifted(60, 0));
        },
        false },
};
INSTANTIATE_TEST_SUITE_P(Targets, ExistingTargetTest, testing::ValuesIn(existingCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExistingTargetTest, MissingSourceIsNeverOlder)
{
    TempDir dir;
    WriteBytes(dir / "result.mp3", TextBytes("result"));
    // The target exists but the source does not, and the answer is still false.
    EXPECT_FALSE(ExistingTargetIsNewer(dir / "result.mp3", dir / "gone.mp3"));
}

// ---- Files inside the target folder -------------------------------------------------------------

struct InsideCase
{
    const char *name;
    std::string path;
    std::string folder;
    bool inside;
};

void PrintTo(const InsideCase &c, std::ostream *os)
{
    *os << c.name;
}

class IsInsideTest : public testing::TestWithParam<InsideCase>
{
protected:
    // Creates a real tree, because IsInside resolves links. "link" points to card by an absolute
    // path. "tocard" points to "../card", which resolves against "music" and not against the
    // working folder.
    void SetUp() override
    {
        fs::create_directories(dir / "card" / "A");
        fs::create_directories(dir / "cards");
        fs::create_directories(dir / "music");
        WriteBytes(dir / "card" / "A" / "b.mp3", TextBytes("b"));
        WriteBytes(dir / "cards" / "x.mp3", TextBytes("x"));
        fs::create_directory_symlink(dir / "card", dir / "link");
        fs::create_directory_symlink("../card", dir / "music" / "tocard");
    }

    // Each test gets a fresh fixture object, and so a fresh folder, before SetUp runs.
    TempDir dir;
};

TEST_P(IsInsideTest, ComparesRealPathsByComponents)
{
    // Both arguments are joined under the temporary folder, so the table stays relative.
    EXPECT_EQ(IsInside(dir / GetParam().path, dir / GetParam().folder), GetParam().inside);
}

// "cards" shares the characters of "card" but is not inside it, so folders are compared by
// components. A path still to be made counts as inside when its existing part resolves inside. A
// link counts as inside whether it is in the path or in the folder.
const InsideCase insideCases[] = {
    { "FileInASubfolder", "card/A/b.mp3", "card", true },
    { "TheFolderItself", "card", "card", true },
    { "TrailingSeparator", "card/A/b.mp3", "card/", true },
    { "NotYetMade", "card/new/c.mp3", "card", true },
    { "FolderWithALongerName", "cards/x.mp3", "card", false },
    { "TheParent", "card", "card/A", false },
    { "UpAndOut", "card/../cards/x.mp3", "card", false },
    { "ThroughALinkToTheFolder", "link/A/b.mp3", "card", true },
    { "FolderGivenAsALink", "card/A/b.mp3", "link", true },
    { "RelativeLinkElsewhere", "music/tocard/A/b.mp3", "card", true },
    { "SiblingFolder", "music/y.mp3", "card", false },
};
INSTANTIATE_TEST_SUITE_P(Paths, IsInsideTest, testing::ValuesIn(insideCases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
