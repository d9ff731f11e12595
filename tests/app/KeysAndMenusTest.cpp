#include "MainWindowFixture.h"

#include "ResizeRun.h"
#include "TfrmAbout.h"

#include <QTimer>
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
