/*
 * Drives the main window with keys, menu items and the list's pop-up menu, and checks what reaches
 * the test desktop: file and folder dialogs, message boxes and launches. Some keys are sent
 * straight to a widget, others through Qt's shortcut handling on the active window. Two
 * parameterised suites run one check over each way to give the folder command and over each pop-up
 * item that opens a file. Tests start with open(), often add() files, and then read the desktop's
 * recorded lists, which grow in the order the window asks.
 */
#include "MainWindowFixture.h"

#include "ResizeRun.h"
#include "TfrmAbout.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <ostream>

namespace {

using KeysTest = MainWindowTest;

// Sends a key press and its release straight to target with QTest. The access-key test uses
// keyClick on the active window instead.
void Release(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyPress(target, key, modifiers);
    QTest::keyRelease(target, key, modifiers);
}

TEST_F(KeysTest, CtrlOAddsFilesOnceWhileIdle)
{
    TfrmMain &w = open();
    w.ListView1->setFocus();
    // Ctrl+O and Ctrl+Shift+O each open one file dialog. A plain O and Esc open none, and no
    // message appears.
    Release(w.ListView1, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(desktop.dialogs.size(), 1u);
    Release(w.ListView1, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(desktop.dialogs.size(), 2u);
    Release(w.ListView1, Qt::Key_O);
    Release(&w, Qt::Key_Escape);
    EXPECT_EQ(desktop.dialogs.size(), 2u);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(KeysTest, F1OpensTheHelpFileOrWarns)
{
    TfrmMain &w = open();
    // With no Help.html in the program folder, F1 warns, with the window as owner of the message.
    Release(&w, Qt::Key_F1);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "对不起，该版本中帮助文件不可用：（");
    EXPECT_EQ(desktop.messages[0].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(desktop.messages[0].owner, &w);

    // This folder is the one environment.programFolder names, as the launch target below shows.
    WriteBytes(dir / "program" / "Help.html", TextBytes("help"));
    w.Help1->trigger();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].target, environment.programFolder + "Help.html");
    // The one message is the earlier warning; a successful launch adds none.
    EXPECT_EQ(desktop.messages.size(), 1u) << "no warning once the launcher has opened it";
}

TEST_F(KeysTest, CtrlQClosesTheWindow)
{
    TfrmMain &w = open();
    Release(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    // Ctrl+Q hides the window, and closing writes the settings file.
    EXPECT_TRUE(std::filesystem::exists(environment.settingsFile)) << "closing saved the settings";
}

TEST_F(KeysTest, DeleteRemovesTheSelectedRows)
{
    TfrmMain &w = open();
    w.ListView1->setFocus();
    // With no rows, Delete does nothing and the file count stays at zero.
    Release(w.ListView1, Qt::Key_Delete); // empty list: nothing happens
    EXPECT_EQ(panel(1), "总计文件：0");

    add({ song("a.mp3"), song("b.mp3"), song("c.mp3") });
    w.ListView1->setRowSelected(1, true);
    w.ListView1->setFocus();
    // With b.mp3 selected, Delete leaves two rows and c.mp3 moves up to row 1.
    Release(w.ListView1, Qt::Key_Delete);
    ASSERT_EQ(w.ListView1->rowCount(), 2);
    EXPECT_EQ(cell(1, 0), QFile::decodeName((music / "c.mp3").c_str()));
}

TEST_F(KeysTest, IdleKeysDoNothingDuringARun)
{
    TfrmMain &w = open();
    add({ song("slow.mp3", "long.mp3") });
    w.Button1Click();
    ASSERT_TRUE(w.run().isRunning());
    w.ListView1->setRowSelected(0, true);
    w.ListView1->setFocus();
    // During a run, Delete, F1, Ctrl+O and Ctrl+D do nothing: no row is removed and no dialog,
    // message or launch is recorded.
    Release(w.ListView1, Qt::Key_Delete);
    Release(&w, Qt::Key_F1);
    Release(&w, Qt::Key_O, Qt::ControlModifier);
    Release(&w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(w.ListView1->rowCount(), 1);
    EXPECT_TRUE(desktop.folderDialogs.empty());
    EXPECT_FALSE(w.AddFolder1->isEnabled());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(desktop.launches.empty());
    EXPECT_EQ(desktop.dialogs.size(), 1u) << "only the dialog of the add";

    // Esc is the run's key: it asks to stop.
    desktop.answers = { QMessageBox::Yes };
    Release(&w, Qt::Key_Escape);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "确定要停止处理吗？");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 30000));
}

// Each access key reaches one control, so pressing it runs that control's command rather than moving the
// focus among the controls that share it. The keys go through Qt's shortcut handling.
TEST_F(KeysTest, EachAccessKeyRunsOneCommand)
{
    TfrmMain &w = open();
    add({ song("a.mp3") });
    // Shortcuts reach only the active window, so the test waits for activation before sending
    // keys.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ListView1->setFocus();

    // Alt+A goes through shortcut handling, so the test waits up to 5 s. The file dialog is the
    // second one recorded, after the one from add().
    QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.dialogs.size() == 2u; }, 5000)) << "the file dialog";

    // Answering No keeps the list, so the one row remains for the run below.
    desktop.answers = { QMessageBox::No };
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.messages.empty(); }, 5000));
    EXPECT_EQ(desktop.messages.back().text, "确定要清除文件列表吗？");

    // Alt+F, Alt+S and Alt+H each pop up their menu. The menu is closed and the window
    // re-activated each time, since an open pop-up would take the next key.
    for (const auto &[key, menu] : { std::pair { Qt::Key_F, w.File1 }, std::pair { Qt::Key_S, w.Setiings1 },
             std::pair { Qt::Key_H, w.About1 } }) {
        SCOPED_TRACE(menu->objectName().toStdString());
        QTest::keyClick(&w, key, Qt::AltModifier);
        EXPECT_TRUE(menu->isVisible()) << "the menu popped up";
        menu->close();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    EXPECT_EQ(desktop.dialogs.size(), 2u) << "no other key asked for files";
    EXPECT_EQ(desktop.messages.size(), 1u) << "no other key asked to clear";

    // Alt+R starts a run of the one checked row. After it ends, Button1's caption has no
    // access-key mark.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.run().isRunning(); }, 5000)) << "a run started";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 60000));
    EXPECT_EQ(w.Button1->text(), "调整大小");
    // With no access key on Button1 any more, nothing answers the key.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    // No button is left pressed, so no control answered the second Alt+R.
    for (QAbstractButton *button : w.findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isDown()) << button->objectName().toStdString();
    EXPECT_FALSE(w.run().isRunning());
}

// The tool bar's buttons keep their captions, access key marks included, but the keys are not theirs.
TEST_F(KeysTest, ToolButtonsHaveNoShortcut)
{
    // Each tool button keeps its & in its caption, yet its shortcut is empty.
    TfrmMain &w = open();
    EXPECT_EQ(w.ToolButton1->text(), "添加文件夹(&A)");
    EXPECT_EQ(w.ToolButton2->text(), "清除列表(&C)");
    EXPECT_EQ(w.ToolButton3->text(), "移除文件(&R)");
    EXPECT_EQ(w.ToolButton5->text(), "调整大小(&R)");
    EXPECT_EQ(w.ToolButton6->text(), "设置(&S)");
    for (QToolButton *button : w.ToolBar1->findChildren<QToolButton *>())
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->objectName().toStdString();
}

TEST_F(KeysTest, AboutBoxOpensFromTheMenu)
{
    TfrmMain &w = open();
    QString caption;
    // Same zero-delay timer pattern as the fit-size dialog: it runs inside the About box's modal
    // loop and closes the box with Esc.
    QTimer::singleShot(0, [&] {
        QWidget *about = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<TfrmAbout *>(about), nullptr);
        caption = about->windowTitle();
        Release(about, Qt::Key_Escape);
    });
    w.About2->trigger();
    EXPECT_EQ(caption, "关于 Brimtoller");
}

// ---- the folder command ----------------------------------------------------------------------

namespace fs = std::filesystem;

struct FolderCommandCase
{
    const char *name;
    // Each case gives the same folder command in its own way, so both ways are held to one
    // behaviour.
    std::function<void(TfrmMain &)> give; // the command, by its menu item or its key
};

void PrintTo(const FolderCommandCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderCommandTest : public MainWindowTest, public testing::WithParamInterface<FolderCommandCase>
{
protected:
    FolderCommandTest()
    {
        // The album folder holds b.mp3, cd2/A.MP3 and a.mp3, copied in that order, so the row
        // order the test expects comes from the add and not from creation order.
        fs::create_directories(album / "cd2");
        for (const fs::path relative : { "b.mp3", "cd2/A.MP3", "a.mp3" })
            fs::copy_file(MediaFile("mpeg1.mp3"), album / relative);
        // A file that is not music; three rows are expected, so it must not be added.
        WriteBytes(album / "notes.txt", TextBytes("not music"));
        // The add-files folder is stored with a trailing slash; the folder dialog is expected to
        // start there.
        settings().WriteString("常规   ", "目录", music.string() + "/");
    }

    QString text(const fs::path &path) const { return QFile::decodeName(path.c_str()); }

    fs::path album = music / "album";
};

TEST_P(FolderCommandTest, AddsTheChosenFolderAsADropOfItDoes)
{
    TfrmMain &w = open();
    // The queued choice answers the folder dialog; without one, as in CancelAddsNothing, the
    // dialog is cancelled.
    desktop.folderChoices.push_back(text(album));
    GetParam().give(w);

    ASSERT_EQ(desktop.folderDialogs.size(), 1u);
    EXPECT_EQ(desktop.folderDialogs[0].owner, &w);
    EXPECT_EQ(desktop.folderDialogs[0].folder, text(music) + "/") << "where the add-files dialog starts";
    ASSERT_EQ(w.ListView1->rowCount(), 3);
    const QStringList sources { text(album / "a.mp3"), text(album / "b.mp3"), text(album / "cd2" / "A.MP3") };
    // An upper-case .MP3 source gets its last four characters replaced: "cd2/A.MP3" becomes
    // "cd2/A.lite.mp3".
    const QStringList targets { text(album / "a.lite.mp3"), text(album / "b.lite.mp3"),
        text(album / "cd2" / "A.MP3").chopped(4) + ".lite.mp3" };
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, FileListView::SourceColumn), sources[row]);
        EXPECT_EQ(cell(row, FileListView::TargetColumn), targets[row]);
    }
    EXPECT_EQ(panel(1), "总计文件：   3");
    EXPECT_TRUE(w.Button1->isEnabled());
    EXPECT_TRUE(desktop.dialogs.empty()) << "no file dialog";

    // A drop of the same folder adds nothing more: the same files, known to the list.
    w.ListView1DragDrop({ album });
    EXPECT_EQ(w.ListView1->rowCount(), 3);
    EXPECT_EQ(settings().ReadString("常规   ", "目录", ""), music.string() + "/")
        << "the add-files dialog's folder stays, as after a drop";
}

TEST_P(FolderCommandTest, CancelAddsNothing)
{
    TfrmMain &w = open();
    GetParam().give(w);
    EXPECT_EQ(desktop.folderDialogs.size(), 1u);
    EXPECT_EQ(w.ListView1->rowCount(), 0);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_TRUE(desktop.messages.empty());
}

// The menu item and Ctrl+D each run both tests, named after the case.
INSTANTIATE_TEST_SUITE_P(Ways, FolderCommandTest,
    testing::Values(FolderCommandCase { "MenuItem", [](TfrmMain &w) { w.AddFolder1->trigger(); } },
        FolderCommandCase { "CtrlD", [](TfrmMain &w) { Release(&w, Qt::Key_D, Qt::ControlModifier); } }),
    [](const testing::TestParamInfo<FolderCommandCase> &info) { return info.param.name; });

TEST_F(KeysTest, TheFolderCommandFollowsTheAddFilesCommandInTheFileMenu)
{
    TfrmMain &w = open();
    const QList<QAction *> items = w.File1->actions();
    const auto at = items.indexOf(w.Addfiles1);
    ASSERT_GE(at, 0);
    // Guards the index so the item after Addfiles1 exists before it is read.
    ASSERT_LT(at + 1, items.size());
    EXPECT_EQ(items[at + 1], w.AddFolder1);
}

// ---- the list's pop-up menu -----------------------------------------------------------------------

struct OpenCase
{
    const char *name;
    // A pointer to a TfrmMain member, read as w.*c.item, so a case can name which pop-up item it
    // tests.
    QAction *TfrmMain::*item;
    // Empty means the music folder itself, which holds b.mp3.
    const char *target; // under the music folder
    const char *warning; // the failure's text, with %1 for the file it names
    const char *named; // the file it names, under the music folder
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.name;
}

class PopupOpenTest : public MainWindowTest, public testing::WithParamInterface<OpenCase>
{
};

TEST_P(PopupOpenTest, HandsTheCurrentRowsFileToTheLauncherOrWarns)
{
    const OpenCase &c = GetParam();
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    // An earlier result for b.mp3 exists, so OpenResult1 is enabled on row 1.
    WriteBytes(music / "b.lite.mp3", TextBytes("an earlier result"));
    w.ListView1->setCurrentIndex(w.ListView1->model()->index(1, 0));
    w.PopupMenu1Popup();
    QAction *item = w.*c.item;
    ASSERT_TRUE(item->isEnabled());

    item->trigger();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].target, QFile::decodeName((music / c.target).c_str()));
    EXPECT_TRUE(desktop.messages.empty());

    desktop.launcherAnswer = std::nullopt; // the launcher answers later, and fails
    item->trigger();
    ASSERT_EQ(desktop.launches.size(), 2u);
    EXPECT_TRUE(desktop.messages.empty());
    // The warning appears only when the deferred launch reports failure, not when the item is
    // triggered.
    desktop.launches[1].done(false);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages[0];
    // %1 is filled with the named file: b.mp3 for the folder item, b.lite.mp3 for the result item.
    EXPECT_EQ(message.text, QString::fromUtf8(c.warning).arg(QFile::decodeName((music / c.named).c_str())));
    EXPECT_EQ(message.caption, "Brimtoller");
    EXPECT_EQ(message.icon, QMessageBox::Warning);
    EXPECT_EQ(message.owner, &w);
}

INSTANTIATE_TEST_SUITE_P(Items, PopupOpenTest,
    testing::Values(
        OpenCase { "OpenFolder1", &TfrmMain::OpenFolder1, "", "无法打开文件“%1”所在的文件夹：（", "b.mp3" },
        OpenCase {
            "OpenResult1", &TfrmMain::OpenResult1, "b.lite.mp3", "无法打开文件“%1”：（", "b.lite.mp3" }),
    [](const testing::TestParamInfo<OpenCase> &info) { return info.param.name; });

TEST_F(KeysTest, OpenResultIsEnabledOnlyWhenTheRowsResultExists)
{
    TfrmMain &w = open();
    w.PopupMenu1Popup();
    EXPECT_FALSE(w.OpenFolder1->isEnabled()) << "no row";
    EXPECT_FALSE(w.OpenResult1->isEnabled());

    add({ song("a.mp3"), song("b.mp3") });
    WriteBytes(music / "b.lite.mp3", TextBytes("an earlier result"));
    // Makes the row current, then prepares the pop-up menu as it would be before showing.
    const auto popupAt = [&](int row) {
        w.ListView1->setCurrentIndex(w.ListView1->model()->index(row, 0));
        w.PopupMenu1Popup();
    };
    popupAt(0);
    EXPECT_TRUE(w.OpenFolder1->isEnabled());
    EXPECT_FALSE(w.OpenResult1->isEnabled()) << "a.lite.mp3 is not there";
    popupAt(1);
    EXPECT_TRUE(w.OpenResult1->isEnabled());

    // The result is looked for where the result place puts it: into a folder, b.lite.mp3 beside the
    // source is not b's result.
    const fs::path card = dir / "card";
    fs::create_directories(card);
    // Moving results into a folder changes row 1's target to card/b.mp3, without the .lite suffix.
    // ListView1Click recomputes the targets.
    w.state().settings.ResultPlace = Settings::IntoFolder;
    w.state().settings.ResultFolder = card.string();
    w.ListView1Click();
    ASSERT_EQ(cell(1, FileListView::TargetColumn), QFile::decodeName((card / "b.mp3").c_str()));
    popupAt(1);
    EXPECT_FALSE(w.OpenResult1->isEnabled());
    // A directory at the target path does not count as a result.
    fs::create_directory(card / "b.mp3"); // a folder is no result
    popupAt(1);
    EXPECT_FALSE(w.OpenResult1->isEnabled());
    fs::remove(card / "b.mp3");
    // A regular file at the target path does, and the item is enabled.
    fs::copy_file(MediaFile("mpeg1.mp3"), card / "b.mp3");
    popupAt(1);
    EXPECT_TRUE(w.OpenResult1->isEnabled());
}

// The menu as a right click brings it up: the row clicked is the current one.
TEST_F(KeysTest, ARightClickOnARowOpensThePopUpMenuForIt)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    WriteBytes(music / "a.lite.mp3", TextBytes("an earlier result"));
    w.ListView1->setCurrentIndex(w.ListView1->model()->index(1, 0));
    bool shown = false;
    bool openResult = false;
    // Records the item's state when the menu is about to show, then queues a close so the menu's
    // own loop returns.
    QObject::connect(w.PopupMenu1, &QMenu::aboutToShow, &w, [&] {
        shown = true;
        openResult = w.OpenResult1->isEnabled();
        QTimer::singleShot(0, w.PopupMenu1, &QMenu::close);
    });
    // Row 0 is clicked, while row 1 was current, so the test can see the click change the current
    // row.
    const QRect first = w.ListView1->visualRect(w.ListView1->model()->index(0, 1));
    QWidget *viewport = w.ListView1->viewport();
    // The button makes the row current; the window system then asks for the menu, which the
    // offscreen platform leaves to the test.
    QTest::mouseClick(viewport, Qt::RightButton, {}, first.center());
    // The right click alone shows no menu here, so the test sends the context-menu request at the
    // same point.
    QContextMenuEvent request(
        QContextMenuEvent::Mouse, first.center(), viewport->mapToGlobal(first.center()));
    QApplication::sendEvent(viewport, &request);
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.ListView1->currentIndex().row(), 0);
    // Enabled because a.lite.mp3 exists; row 1's result is absent.
    EXPECT_TRUE(openResult) << "a.lite.mp3 is there";
}

} // namespace
