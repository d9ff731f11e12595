#include "MainWindowFixture.h"

#include "ResizeRun.h"
#include "TfrmAbout.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using KeysTest = MainWindowTest;

void Release(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyPress(target, key, modifiers);
    QTest::keyRelease(target, key, modifiers);
}

TEST_F(KeysTest, CtrlOAddsFilesOnceWhileIdle)
{
    TfrmMain &w = open();
    w.ListView1->setFocus();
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
    Release(&w, Qt::Key_F1);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "对不起，该版本中帮助文件不可用：（");
    EXPECT_EQ(desktop.messages[0].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(desktop.messages[0].owner, &w);

    WriteBytes(dir / "program" / "Help.html", TextBytes("help"));
    w.Help1->trigger();
    ASSERT_EQ(desktop.launches.size(), 1u);
    EXPECT_EQ(desktop.launches[0].target, environment.programFolder + "Help.html");
    EXPECT_EQ(desktop.messages.size(), 1u) << "no warning once the launcher has opened it";
}

TEST_F(KeysTest, CtrlQClosesTheWindow)
{
    TfrmMain &w = open();
    Release(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(std::filesystem::exists(environment.settingsFile)) << "closing saved the settings";
}

TEST_F(KeysTest, DeleteRemovesTheSelectedRows)
{
    TfrmMain &w = open();
    w.ListView1->setFocus();
    Release(w.ListView1, Qt::Key_Delete); // empty list: nothing happens
    EXPECT_EQ(panel(1), "总计文件：0");

    add({ song("a.mp3"), song("b.mp3"), song("c.mp3") });
    w.ListView1->setRowSelected(1, true);
    w.ListView1->setFocus();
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
    Release(w.ListView1, Qt::Key_Delete);
    Release(&w, Qt::Key_F1);
    Release(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.ListView1->rowCount(), 1);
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
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ListView1->setFocus();

    QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.dialogs.size() == 2u; }, 5000)) << "the file dialog";

    desktop.answers = { QMessageBox::No };
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.messages.empty(); }, 5000));
    EXPECT_EQ(desktop.messages.back().text, "确定要清除文件列表吗？");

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

    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.run().isRunning(); }, 5000)) << "a run started";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.run().isRunning(); }, 60000));
    EXPECT_EQ(w.Button1->text(), "调整大小");
    // With no access key on Button1 any more, nothing answers the key.
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    for (QAbstractButton *button : w.findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->isDown()) << button->objectName().toStdString();
    EXPECT_FALSE(w.run().isRunning());
}

// The tool bar's buttons keep their captions, access key marks included, but the keys are not theirs.
TEST_F(KeysTest, ToolButtonsHaveNoShortcut)
{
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
    QTimer::singleShot(0, [&] {
        QWidget *about = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<TfrmAbout *>(about), nullptr);
        caption = about->windowTitle();
        Release(about, Qt::Key_Escape);
    });
    w.About2->trigger();
    EXPECT_EQ(caption, "关于 Brimtoller");
}

} // namespace
