/*
 * Tests of OpenHelpFile against a FakeDesktop that records launches and message boxes instead of
 * showing them. Each test lays out a temporary program folder, calls OpenHelpFile with an owner
 * widget and a ProgramFolder, then reads back the fake's `launches` and `messages`. Help.html is
 * looked for beside the program first and then in share/brimtoller under the folder's parent, and
 * is found again on every call. A found page goes only through the launcher. The warning appears
 * when no page exists or when the launcher later answers false, over the owner or over nothing
 * once the owner is gone.
 */
#include "HelpFile.h"

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The one box that says there is no help: a warning over `owner`.
void ExpectNoHelpWarning(const FakeDesktop &desktop, const QWidget *owner)
{
    // An ASSERT in a void helper leaves only the helper, so front() below is never read from an
    // empty list, and the calling test still fails.
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages.front();
    EXPECT_EQ(message.owner, owner);
    EXPECT_EQ(message.text, QStringLiteral("对不起，该版本中帮助文件不可用：（"));
    EXPECT_EQ(message.caption, QStringLiteral("Brimtoller"));
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_EQ(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Folder names chosen so that a target built as a URL or with escaping would differ from the plain
// path.
struct FolderCase
{
    const char *name;
    const char *folder; // inside a temporary folder
};

// gtest prints the case by this short name instead of dumping the raw struct.
void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpFileFolder : public testing::TestWithParam<FolderCase>
{
protected:
    TempDir dir;
    FakeDesktop desktop;
    QWidget owner;
};

TEST_P(HelpFileFolder, OpensTheHelpFileBesideTheProgram)
{
    const fs::path folder = dir / GetParam().folder;
    fs::create_directories(folder);
    const fs::path helpFile = folder / "Help.html";
    WriteBytes(helpFile, TextBytes("<html>"));

    OpenHelpFile(&owner, desktop, ProgramFolder(folder));

    ASSERT_EQ(desktop.launches.size(), 1u);
    // The target is compared as the native path string, so '#', '%20' and '?' in the folder must
    // reach the launcher as typed.
    EXPECT_EQ(desktop.launches.front().target, QString::fromStdString(helpFile.string()));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_P(HelpFileFolder, WarnsOverTheOwnerWhenTheHelpFileIsMissing)
{
    const fs::path folder = dir / GetParam().folder;
    fs::create_directories(folder);

    OpenHelpFile(&owner, desktop, ProgramFolder(folder));

    EXPECT_TRUE(desktop.launches.empty());
    ExpectNoHelpWarning(desktop, &owner);
}

const FolderCase folderCases[] = {
    { "Plain", "bin" },
    { "ChineseWithBlanks", "音乐 工具/程序 文件夹" },
    { "UrlCharacters", "a#b%20c?d" },
};

// The generated test names come from `name`, which is why the names hold only letters.
INSTANTIATE_TEST_SUITE_P(Folders, HelpFileFolder, testing::ValuesIn(folderCases),
    [](const auto &info) { return std::string(info.param.name); });

// Where the page may lie, relative to a program in <root>/bin/, and which one opens.
struct LayoutCase
{
    const char *name;
    std::vector<const char *> pages; // help pages present, relative to <root>
    const char *opened; // the page that opens; nullptr for the warning
};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpFileLayout : public testing::TestWithParam<LayoutCase>
{
};

// Every page case is checked against a program folder at <root>/bin, so share/brimtoller means
// <root>/share/brimtoller.
TEST_P(HelpFileLayout, LooksBesideTheProgramThenInTheInstalledShareFolder)
{
    const LayoutCase &c = GetParam();
    TempDir dir;
    fs::create_directories(dir / "bin");
    for (const char *page : c.pages) {
        // Pages may sit in folders that do not exist yet, such as share/brimtoller.
        fs::create_directories((dir / page).parent_path());
        WriteBytes(dir / page, TextBytes("<html>"));
    }
    FakeDesktop desktop;
    QWidget owner;

    OpenHelpFile(&owner, desktop, ProgramFolder(dir / "bin"));

    // No page is found, so no launch happens and one warning is shown.
    if (c.opened == nullptr) {
        EXPECT_TRUE(desktop.launches.empty());
        EXPECT_EQ(desktop.messages.size(), 1u);
        return;
    }
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_TRUE(desktop.messages.empty());
    // A clean path of the page, without the "../" it was found through.
    EXPECT_EQ(desktop.launches.front().target, QString::fromStdString((dir / c.opened).string()));
}

// Only <root>/bin/Help.html and <root>/share/brimtoller/Help.html count. A page in another share
// folder, a page directly in share, and an old .chm file all lead to the warning.
const LayoutCase layoutCases[] = {
    { "BesideTheProgram", { "bin/Help.html" }, "bin/Help.html" },
    { "Installed", { "share/brimtoller/Help.html" }, "share/brimtoller/Help.html" },
    { "BesideTheProgramComesFirst", { "bin/Help.html", "share/brimtoller/Help.html" }, "bin/Help.html" },
    { "OtherShareFolderIsNotLookedIn", { "share/other/Help.html", "share/Help.html" }, nullptr },
    { "OldCompiledHelpIsNotOpened", { "bin/Help.chm" }, nullptr },
};

INSTANTIATE_TEST_SUITE_P(Layouts, HelpFileLayout, testing::ValuesIn(layoutCases),
    [](const auto &info) { return std::string(info.param.name); });

// A directory with the help page's name must not count as found, so the check needs a regular file
// and not mere existence.
TEST(OpenHelpFile, AFolderNamedHelpHtmlIsNoHelpFile)
{
    TempDir dir;
    fs::create_directory(dir / "Help.html");
    FakeDesktop desktop;
    QWidget owner;
    OpenHelpFile(&owner, desktop, ProgramFolder(dir.path()));
    EXPECT_TRUE(desktop.launches.empty());
    EXPECT_EQ(desktop.messages.size(), 1u);
}

// First call: nothing on disk, so a warning over `first`. Second call: the file now exists, so one
// launch. Third call: the file is removed again, so a warning over `second`. That gives 1 launch
// and 2 messages, and proves nothing is cached between calls.
TEST(OpenHelpFile, LooksForTheFileAgainOnEachCall)
{
    TempDir dir;
    FakeDesktop desktop;
    QWidget first;
    QWidget second;

    OpenHelpFile(&first, desktop, ProgramFolder(dir.path()));
    WriteBytes(dir / "Help.html", TextBytes("<html>"));
    OpenHelpFile(&second, desktop, ProgramFolder(dir.path()));
    fs::remove(dir / "Help.html");
    OpenHelpFile(&second, desktop, ProgramFolder(dir.path()));

    EXPECT_EQ(desktop.launches.size(), 1u);
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[0].owner, &first);
    EXPECT_EQ(desktop.messages[1].owner, &second);
}

// How the launcher ends once it has the page, and whether the user is then told there is no help.
struct LauncherCase
{
    const char *name;
    bool launcherOk;
    bool warns;
};

void PrintTo(const LauncherCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpFileLauncher : public testing::TestWithParam<LauncherCase>
{
};

TEST_P(HelpFileLauncher, WarnsOverTheOwnerOnlyWhenTheLauncherFails)
{
    const LauncherCase &c = GetParam();
    TempDir dir;
    WriteBytes(dir / "Help.html", TextBytes("<html>"));
    FakeDesktop desktop;
    // The fake launcher reports this result for the page it is given.
    desktop.launcherAnswer = c.launcherOk;
    QWidget owner;

    OpenHelpFile(&owner, desktop, ProgramFolder(dir.path()));

    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches.front().target, QString::fromStdString((dir / "Help.html").string()));
    // The page must go through the launcher and never through the fake's other `opened` route.
    EXPECT_TRUE(desktop.opened.empty());
    if (!c.warns) {
        EXPECT_TRUE(desktop.messages.empty());
        return;
    }
    ExpectNoHelpWarning(desktop, &owner);
}

const LauncherCase launcherCases[] = {
    { "LauncherOpensThePage", true, false },
    { "LauncherFails", false, true },
};

INSTANTIATE_TEST_SUITE_P(Launcher, HelpFileLauncher, testing::ValuesIn(launcherCases),
    [](const auto &info) { return std::string(info.param.name); });

// With no launcher answer set, the fake holds the callback until the test calls done() itself.
TEST(OpenHelpFile, WarnsOnlyWhenTheLauncherAnswersAndWithoutOwnerOnceItHasClosed)
{
    TempDir dir;
    WriteBytes(dir / "Help.html", TextBytes("<html>"));
    FakeDesktop desktop;
    desktop.launcherAnswer.reset();
    auto owner = std::make_unique<QWidget>();

    OpenHelpFile(owner.get(), desktop, ProgramFolder(dir.path()));
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_TRUE(desktop.messages.empty()) << "the launcher has not answered yet";

    // The owner is destroyed before the late failure, so the warning must carry a null owner
    // rather than a pointer to the deleted widget.
    owner.reset();
    desktop.launches.front().done(false);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages.front().owner, nullptr);
    EXPECT_EQ(desktop.messages.front().text, QStringLiteral("对不起，该版本中帮助文件不可用：（"));
}

} // namespace
