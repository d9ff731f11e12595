/*
 * Checks where SettingsFilePath puts the settings file. It goes beside the executable when that
 * folder can be written or already holds the file. Otherwise it goes under an absolute
 * XDG_CONFIG_HOME, then under the home folder's .config, and back beside the executable when
 * neither is usable. A table of cases drives one parameterized test that builds the executable's
 * folder in a TempDir. Two further tests cover a read-only folder and the form that reads
 * XDG_CONFIG_HOME from the process environment.
 */
#include "SettingsFilePath.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Folder {
    Writable, // the executable's folder exists and may be written
    WritableWithIni, // as Writable, and the settings file is there already
    Missing, // the executable's folder does not exist, so nothing can be written there
};

enum class Expected { Beside, XdgConfigHome, HomeConfig };

struct PathCase
{
    const char *name;
    std::string_view executable;
    Folder folder;
    std::string_view xdgConfigHome;
    std::string_view home;
    Expected expected;
    std::string_view besideName; // the file name beside the executable
};

// Lets gtest print a failing parameter as its case name rather than as raw bytes.
void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsFilePathTest : public testing::TestWithParam<PathCase>
{
};

TEST_P(SettingsFilePathTest, ChoosesTheFile)
{
    const PathCase &c = GetParam();
    TempDir dir;
    // Missing points two levels below the temporary folder and is never created, so neither it nor
    // its parent exists.
    const fs::path folder = c.folder == Folder::Missing ? dir / "missing" / "bin" : dir / "bin";
    if (c.folder != Folder::Missing)
        fs::create_directory(folder);
    // Only the file's presence matters here; its content is a bare section header.
    if (c.folder == Folder::WritableWithIni)
        WriteBytes(folder / c.besideName, TextBytes("[s]\n"));

    // The XDG and home values are passed in directly, so the table runs without touching the
    // process environment.
    const fs::path path = SettingsFilePath(folder / c.executable, c.xdgConfigHome, c.home);

    switch (c.expected) {
    case Expected::Beside:
        EXPECT_EQ(path, folder / c.besideName);
        break;
    case Expected::XdgConfigHome:
        EXPECT_EQ(path, fs::path(c.xdgConfigHome) / "brimtoller" / "brimtoller.ini");
        break;
    case Expected::HomeConfig:
        EXPECT_EQ(path, fs::path(c.home) / ".config" / "brimtoller" / "brimtoller.ini");
        break;
    }
}

// ExtensionReplaced shows the name comes from the executable's stem: tool.exe gives tool.ini.
// RelativeXdgIgnored passes the relative "cfg", which is skipped in favour of the home folder.
const PathCase pathCases[] = {
    { "BesideInWritableFolder", "brimtoller", Folder::Writable, "/x/cfg", "/home/u", Expected::Beside,
        "brimtoller.ini" },
    { "ExistingFileBeside", "brimtoller", Folder::WritableWithIni, "/x/cfg", "/home/u", Expected::Beside,
        "brimtoller.ini" },
    { "ExtensionReplaced", "tool.exe", Folder::Writable, "", "/home/u", Expected::Beside, "tool.ini" },
    { "InstalledUsesXdgConfigHome", "brimtoller", Folder::Missing, "/x/cfg", "/home/u",
        Expected::XdgConfigHome, "" },
    { "InstalledWithoutXdgUsesHome", "brimtoller", Folder::Missing, "", "/home/u", Expected::HomeConfig, "" },
    { "RelativeXdgIgnored", "brimtoller", Folder::Missing, "cfg", "/home/u", Expected::HomeConfig, "" },
    { "NoUsableFolderKeepsBeside", "brimtoller", Folder::Missing, "", "", Expected::Beside,
        "brimtoller.ini" },
};

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFilePathTest, testing::ValuesIn(pathCases),
    [](const auto &info) { return std::string(info.param.name); });

// A folder the user may not write is the installed case; root may write anywhere.
TEST(SettingsFilePath, ReadOnlyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    TempDir dir;
    const fs::path folder = dir / "bin";
    fs::create_directory(folder);
    WriteBytes(dir / "bin" / "tool.ini", TextBytes("[s]\n"));
    // Takes away every write bit but leaves the owner read and list rights, so the existing file
    // can still be found.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    // An existing file stays the settings file even in a read-only folder.
    EXPECT_EQ(SettingsFilePath(folder / "tool", "", "/home/u"), folder / "tool.ini");
    // No brimtoller.ini lies in the read-only folder and XDG is empty, so the home folder's
    // .config is chosen.
    EXPECT_EQ(SettingsFilePath(folder / "brimtoller", "", "/home/u"),
        fs::path("/home/u/.config/brimtoller/brimtoller.ini"));
}

TEST(SettingsFilePath, FromEnvironment)
{
    // A folder that cannot exist, so the answer has to come from the environment variable.
    const fs::path executable = "/nonexistent-brimtoller-folder/brimtoller";
    const char *savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/env/cfg", 1);
    // The variable is put back straight after the call, before any check, so later tests see the
    // environment they started with.
    const fs::path path = SettingsFilePathFromEnvironment(executable);
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(path, fs::path("/env/cfg/brimtoller/brimtoller.ini"));
}

} // namespace
