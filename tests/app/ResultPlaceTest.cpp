// Where results go, through the window: into a folder that mirrors the checked sources, and the
// fit dialog's start at that folder's free room.
#include "MainWindowFixture.h"
#include "ResizeRun.h"
#include "TfrmFitSize.h"

#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Turns a path into the QString the window shows by decoding its native bytes with
// QFile::decodeName, so paths compare equal to list cells and message texts.
QString Text(const fs::path &path)
{
    return QFile::decodeName(path.c_str());
}

class ResultPlaceTest : public MainWindowTest
{
protected:
    // Builds two sources at different depths, music/A/b.mp3 and music/C/d/e.mp3, and an empty card
    // folder. It then sets ResultPlace to 1 with the card as ResultFolder, so every window the
    // test opens writes its results into the card.
    ResultPlaceTest()
    {
        fs::create_directories(card);
        fs::create_directories(music / "A");
        fs::create_directories(music / "C" / "d");
        fs::copy_file(MediaFile("mpeg1.mp3"), music / "A" / "b.mp3");
        fs::copy_file(MediaFile("mpeg2.mp3"), music / "C" / "d" / "e.mp3");
        IniFile file = settings();
        file.WriteInteger("设置", "ResultPlace", 1);
        file.WriteString("设置", "ResultFolder", card.string());
    }

    // Collects the target column of every row, top to bottom, so a test can compare all result
    // paths at once.
    QStringList targets() const
    {
        QStringList list;
        for (int row = 0; row < window->ListView1->rowCount(); ++row)
            list << cell(row, FileListView::TargetColumn);
        return list;
    }

    fs::path card = dir / "card";
};

TEST_F(ResultPlaceTest, TargetsMirrorTheCheckedSourcesAndTheirRootMoves)
{
    TfrmMain &w = open();
    w.AddDroppedPaths({ music / "A" / "b.mp3" });
    EXPECT_EQ(targets(), QStringList { Text(card / "b.mp3") }) << "one source: its own folder is the root";

    // With both sources checked, their deepest shared folder is music. Each target therefore keeps
    // its path below music inside the card: A/b.mp3 and C/d/e.mp3.
    w.AddDroppedPaths({ music / "C" });
    EXPECT_EQ(targets(), (QStringList { Text(card / "A" / "b.mp3"), Text(card / "C" / "d" / "e.mp3") }));

    // Unchecking row 0 leaves e.mp3 as the only checked source. ListView1Click makes the window
    // recompute the targets, and the root moves down to C/d.
    w.ListView1->setChecked(0, false);
    w.ListView1Click();
    EXPECT_EQ(targets()[1], Text(card / "e.mp3")) << "the root follows the checks";

    // The card's own files are never sources.
    fs::copy_file(MediaFile("mpeg1.mp3"), card / "old.mp3");
    // old.mp3 lies inside the result folder, so dropping the card itself must add no row and the
    // count stays at two.
    w.AddDroppedPaths({ card });
    EXPECT_EQ(w.ListView1->rowCount(), 2);

    w.ListView1->setChecked(0, true);
    w.ListView1Click();
    w.Button1Click();
    // Waits up to 60 seconds for the run to end. The checks after it look for both mirrored
    // results in the card and for nothing written beside the sources.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 60000));
    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front().text.toStdString();
    EXPECT_TRUE(fs::is_regular_file(card / "A" / "b.mp3"));
    EXPECT_TRUE(fs::is_regular_file(card / "C" / "d" / "e.mp3"));
    EXPECT_FALSE(fs::exists(music / "A" / "b.lite.mp3")) << "nothing beside the sources";
}

TEST_F(ResultPlaceTest, AMissingResultFolderEndsTheRunBeforeItsFirstFile)
{
    TfrmMain &w = open();
    w.AddDroppedPaths({ music });
    // The card is removed after the rows were added, so the check happens when the run starts. The
    // run gets one message naming the folder, never starts, and does not create the folder again.
    fs::remove(card);
    w.Button1Click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "结果文件夹不存在或无法写入：“" + Text(card) + "”");
    EXPECT_FALSE(w.run().isRunning());
    EXPECT_FALSE(fs::exists(card));
}

TEST_F(ResultPlaceTest, FitDialogStartsAtTheFolderFreeRoom)
{
    TfrmMain &w = open();
    // The reported free room is one byte short of 1235 MB: 1234 × 1048576 + 1048575. A dialog that
    // rounds down therefore shows 1234.
    w.setDiskFree([](const fs::path &) { return std::optional<std::uint64_t>(1234 * 1048576ull + 1048575); });
    w.AddDroppedPaths({ music });
    int shown = -1;
    QString label;
    // trigger() blocks while the modal dialog is open. A zero-delay timer queued beforehand
    // therefore reads the spin box and the label from the active modal widget, then rejects the
    // dialog so trigger() returns.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfrmFitSize *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->findChild<QSpinBox *>("spnMegabytes")->value();
        auto *free = dialog->findChild<QLabel *>("lblFitFree");
        ASSERT_NE(free, nullptr);
        label = free->text();
        dialog->reject();
    });
    w.FitSize1->trigger();
    EXPECT_EQ(shown, 1234) << "rounded down";
    EXPECT_EQ(label, "目标文件夹可用 1234 MB");
}

// In place of the sources: the original goes to the Trash of the test's own data folder, and the
// source's name holds the result.
TEST_F(ResultPlaceTest, ReplaceKeepsTheOriginalInTheTrash)
{
    settings().WriteInteger("设置", "ResultPlace", 2);
    // XDG_DATA_HOME points at the test's data folder during the run so the Trash is created there.
    // The old value, or its absence, is restored before the checks.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(Text(dir / "data")));
    const Bytes original = ReadBytes(music / "A" / "b.mp3");
    TfrmMain &w = open();
    w.AddDroppedPaths({ music / "A" / "b.mp3" });
    EXPECT_EQ(targets(), QStringList { Text(music / "A" / "b.mp3") })
        << "the result takes the source's place";
    w.ComboBox1->setCurrentIndex(0); // 32 kbit/s: a result worth keeping
    w.Button1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 60000));
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);

    EXPECT_TRUE(desktop.messages.empty()) << desktop.messages.front().text.toStdString();
    EXPECT_LT(fs::file_size(music / "A" / "b.mp3"), original.size());
    // The original bytes must sit under Trash/files with the same name, and its .trashinfo must
    // record the source's full path on a Path= line.
    EXPECT_EQ(ReadBytes(dir / "data" / "Trash" / "files" / "b.mp3"), original);
    const Bytes info = ReadBytes(dir / "data" / "Trash" / "info" / "b.mp3.trashinfo");
    EXPECT_NE(std::string(info.begin(), info.end()).find("Path=" + (music / "A" / "b.mp3").string() + "\n"),
        std::string::npos);
    // Only the result is left in A: one entry, under the source's name.
    EXPECT_EQ(std::distance(fs::directory_iterator(music / "A"), fs::directory_iterator()), 1)
        << "nothing is left beside it";
}

} // namespace
