#include "HelpFile.h"

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "TempDir.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct FolderCase
{
    const char *name;
    const char *folder; // inside a temporary folder
};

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
    const fs::path helpFile = folder / "Help.chm";
    WriteBytes(helpFile, TextBytes("ITSF"));

    OpenHelpFile(&owner, desktop, ProgramFolder(folder));

    ASSERT_EQ(desktop.opened.size(), 1u);
    const QUrl opened = desktop.opened.front();
    EXPECT_TRUE(opened.isLocalFile());
    EXPECT_EQ(opened.toLocalFile(), QString::fromStdString(helpFile.string()));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_P(HelpFileFolder, WarnsOverTheOwnerWhenTheHelpFileIsMissing)
{
    const fs::path folder = dir / GetParam().folder;
    fs::create_directories(folder);

    OpenHelpFile(&owner, desktop, ProgramFolder(folder));

    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages.front();
    EXPECT_EQ(message.owner, &owner);
    EXPECT_EQ(message.text, QStringLiteral("对不起，该版本中帮助文件不可用：（"));
    EXPECT_EQ(message.caption, QStringLiteral("Brimtoller"));
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_EQ(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

const FolderCase folderCases[] = {
    { "Plain", "bin" },
    { "ChineseWithBlanks", "音乐 工具/程序 文件夹" },
    { "UrlCharacters", "a#b%20c?d" },
};

INSTANTIATE_TEST_SUITE_P(Folders, HelpFileFolder, testing::ValuesIn(folderCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OpenHelpFile, AFolderNamedHelpChmIsNoHelpFile)
{
    TempDir dir;
    fs::create_directory(dir / "Help.chm");
    FakeDesktop desktop;
    QWidget owner;
    OpenHelpFile(&owner, desktop, ProgramFolder(dir.path()));
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(desktop.messages.size(), 1u);
}

TEST(OpenHelpFile, LooksForTheFileAgainOnEachCall)
{
    TempDir dir;
    FakeDesktop desktop;
    QWidget first;
    QWidget second;

    OpenHelpFile(&first, desktop, ProgramFolder(dir.path()));
    WriteBytes(dir / "Help.chm", TextBytes("ITSF"));
    OpenHelpFile(&second, desktop, ProgramFolder(dir.path()));
    fs::remove(dir / "Help.chm");
    OpenHelpFile(&second, desktop, ProgramFolder(dir.path()));

    EXPECT_EQ(desktop.opened.size(), 1u);
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[0].owner, &first);
    EXPECT_EQ(desktop.messages[1].owner, &second);
}

} // namespace
