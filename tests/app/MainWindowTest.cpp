/*
 * Tests of the main window built by the fixture. Each test either calls open() or constructs
 * TfrmMain directly, drives it through its widgets, actions and slots, then checks what it shows,
 * the message boxes the fake desktop recorded and the settings file in the temporary folder.
 * Message-box answers are queued on the fake desktop before the step that asks. The tests cover
 * start-up defaults, a missing encoder, layout on resize, toolbar icons, the priority warning and
 * menu captions.
 */
#include "MainWindowFixture.h"

#include "AnchorPanel.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

namespace {

// Checks what the window shows with no settings file yet, then checks that close() writes the
// bitrate and priority indexes.
TEST_F(MainWindowTest, FreshStartShowsDefaults)
{
    TfrmMain &w = open();
    EXPECT_TRUE(w.encoderFound());
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(w.windowTitle(), "Brimtoller");
    EXPECT_EQ(w.minimumSize(), QSize(780, 420));
    EXPECT_EQ(w.ComboBox1->currentIndex(), 5);
    EXPECT_EQ(w.ComboBox1->currentText(), "80kbit 32000Hz");
    EXPECT_EQ(w.ComboBox1->count(), 13);
    EXPECT_EQ(w.ComboBox3->currentText(), "标准(推荐)");
    EXPECT_EQ(w.ComboBox4->currentText(), "自动");
    EXPECT_EQ(w.TrackBar1->value(), 0);
    EXPECT_EQ(w.TrackBar1->maximum(), 9);
    EXPECT_EQ(w.state().settings.AddFilesMode, 3);
    // The confirmed priority is kept apart from ComboBox3's current index;
    // PriorityWarningGuardsTheChoice shows the two can differ.
    EXPECT_EQ(w.ConfirmedPriorityIndex(), 1);
    EXPECT_FALSE(w.Button1->isEnabled());
    EXPECT_FALSE(w.Button4->isEnabled());
    EXPECT_TRUE(w.Button2->isEnabled());
    EXPECT_FALSE(w.Button3->isVisible());
    EXPECT_EQ(w.Button1->text(), "调整大小(&R)！");
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   0");
    EXPECT_EQ(panel(0), "Brimtoller 1.0 | 需要帮助，请按 F1");
    EXPECT_EQ(panel(1), "总计文件：0");
    EXPECT_EQ(panel(2), "文件完成： 0 /   0");
    EXPECT_EQ(panel(3), "完成： 0%");
    EXPECT_EQ(panel(4), "文件： 无");
    EXPECT_EQ(w.lblEstTime->text(), "估计时间： 00:00:00");
    EXPECT_EQ(w.lblElapTime->text(), "逝去时间： 00:00:00");
    EXPECT_EQ(w.StatusPanels[0]->width(), 205);
    EXPECT_EQ(w.StatusPanels[1]->width(), 123);
    const QStringList families = w.font().families();
    EXPECT_EQ(families.value(0), "SimSun");
    EXPECT_EQ(families.value(1), "WenQuanYi Micro Hei");
    EXPECT_EQ(w.font().pixelSize(), 12);
    EXPECT_EQ(w.ListView1->model()->headerData(0, Qt::Horizontal).toString(), "源文件");
    EXPECT_EQ(w.ListView1->model()->headerData(3, Qt::Horizontal).toString(), "预计大小");
    EXPECT_EQ(w.ListView1->columnWidth(0), 280);
    EXPECT_EQ(w.ListView1->columnWidth(2), 80);
    // Closing while idle saves the choices.
    w.close();
    // The section and key names keep their trailing spaces exactly as the window writes them, and
    // the default of -9 makes a missing key fail the check.
    EXPECT_EQ(settings().ReadInteger("常规   ", "比特率", -9), 5);
    EXPECT_EQ(settings().ReadInteger("常规   ", "优先级  ", -9), 1);
}

// The window is constructed but never shown, so the error box must have been raised by the
// constructor itself.
TEST_F(MainWindowTest, MissingEncoderIsReportedAndNothingIsSaved)
{
    environment.encoder.clear();
    window = std::make_unique<TfrmMain>(environment, desktop);
    EXPECT_FALSE(window->encoderFound());
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages[0];
    // programFolder already ends in a slash, as the fixture builds it, so the text shows the
    // folder followed by ").".
    EXPECT_EQ(message.text, "错误！\n找不到 lame.exe：（" + environment.programFolder + ").");
    EXPECT_EQ(message.caption, "错误 ");
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_EQ(message.buttons, QMessageBox::Ok);
    EXPECT_EQ(message.owner, window.get());
    // The rest of the start-up still ran; the program then ends without closing the window.
    EXPECT_EQ(window->ComboBox1->currentIndex(), 5);
    // Destroying the window without close() must leave no settings file, unlike the close() in
    // FreshStartShowsDefaults.
    window.reset();
    EXPECT_FALSE(std::filesystem::exists(environment.settingsFile));
}

TEST_F(MainWindowTest, ProgressBarsStay210PixelsNarrowerThanTheList)
{
    TfrmMain &w = open();
    // Resizes, then runs both waits so that layout work queued by the resize has happened before
    // any width is read.
    const auto settle = [&](QSize size) {
        w.resize(size);
        QTest::qWait(0);
        QApplication::processEvents();
    };
    settle(QSize(900, 571));
    const int listWidth = w.ListView1->width();
    EXPECT_EQ(w.PBar->width(), listWidth - 210);
    EXPECT_EQ(w.PBarTotal->width(), listWidth - 210);

    settle(QSize(1000, 600));
    // Widening the window by 100 pixels widens the list by the same 100, and the bars follow it.
    EXPECT_EQ(w.ListView1->width(), listWidth + 100);
    EXPECT_EQ(w.PBar->width(), listWidth + 100 - 210);

    // 100 by 100 is below the 780 by 420 minimum, so the width is held at 780.
    settle(QSize(100, 100)); // the window keeps its minimum size
    EXPECT_EQ(w.width(), 780);
    EXPECT_EQ(w.PBar->width(), w.ListView1->width() - 210);
    EXPECT_EQ(w.PBarTotal->width(), w.ListView1->width() - 210);
    // The right column keeps its distance to the right edge, the bars theirs to the bottom.
    const int button2Right = w.Button2->mapTo(w.TabControl1, QPoint(w.Button2->width(), 0)).x();
    // Both distances are written as differences of layout coordinates, 892 - 864 = 28 and 415 -
    // 391 = 24 pixels, and must hold after the shrink.
    EXPECT_EQ(w.TabControl1->width() - button2Right, 892 - (744 + 4 + 116)) << "the side panel's place";
    EXPECT_EQ(w.TabControl1->height() - w.PBar->y(), 415 - 391);
}

// toolBarBuilds counts icon builds. A repaint, a hide and show, and a direct PrepareToolBar call
// must all leave it at 1.
TEST_F(MainWindowTest, ToolBarIconsAreBuiltOnceFromTheSecondSet)
{
    TfrmMain &w = open();
    EXPECT_EQ(w.toolBarBuilds(), 1);
    for (QToolButton *button :
        { w.ToolButton1, w.ToolButton2, w.ToolButton3, w.ToolButton5, w.ToolButton6 }) {
        EXPECT_EQ(button->size(), QSize(95, 68)) << button->objectName().toStdString();
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(button->icon().isNull());
    }
    // Icons are compared as rendered 48 by 48 images. The check against :/icon5 makes sure the two
    // resources differ, so the equality above cannot pass by chance.
    const QImage expected = QIcon(QStringLiteral(":/icon15")).pixmap(48, 48).toImage();
    EXPECT_EQ(w.ToolButton6->icon().pixmap(48, 48).toImage(), expected);
    EXPECT_NE(QIcon(QStringLiteral(":/icon5")).pixmap(48, 48).toImage(), expected);

    w.repaint();
    w.hide();
    w.show();
    w.PrepareToolBar();
    EXPECT_EQ(w.toolBarBuilds(), 1);
}

// With osVersionNumber 51 instead of the fixture's 61, ToolButton1 must show :/icon1.
TEST_F(MainWindowTest, FirstPictureSetOnVersion51)
{
    environment.osVersionNumber = 51;
    TfrmMain &w = open();
    EXPECT_EQ(w.ToolButton1->icon().pixmap(48, 48).toImage(),
        QIcon(QStringLiteral(":/icon1")).pixmap(48, 48).toImage());
}

TEST_F(MainWindowTest, PriorityWarningGuardsTheChoice)
{
    TfrmMain &w = open();
    // Sets the index and emits activated by hand, because QComboBox emits activated only on user
    // interaction and not on setCurrentIndex.
    const auto choose = [&](int index) {
        w.ComboBox3->setCurrentIndex(index);
        emit w.ComboBox3->activated(index);
    };
    // Re-choosing the confirmed item must not warn.
    choose(1); // the item it already shows
    EXPECT_TRUE(desktop.messages.empty());

    // A No answer must put the combo back on the confirmed item 1.
    desktop.answers = { QMessageBox::No };
    choose(3);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &warning = desktop.messages[0];
    EXPECT_EQ(warning.text,
        "警告：更改该进行的优先级可能会导致                      \n"
        "意外的结果包括系统的不稳定：（                       \n"
        "确定要更改优先级？");
    EXPECT_EQ(warning.caption, "Brimtoller");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
    EXPECT_EQ(warning.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(warning.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(warning.owner, &w);
    EXPECT_EQ(w.ComboBox3->currentIndex(), 1);
    EXPECT_EQ(w.ConfirmedPriorityIndex(), 1);

    desktop.answers = { QMessageBox::Yes };
    choose(2);
    EXPECT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(w.ComboBox3->currentIndex(), 2);
    EXPECT_EQ(w.ConfirmedPriorityIndex(), 2);

    // Reloading the settings selects another item without touching the confirmed one.
    w.LoadSettings();
    EXPECT_EQ(w.ComboBox3->currentIndex(), 1);
    EXPECT_EQ(w.ConfirmedPriorityIndex(), 2);
}

// Each action's text carries its key name after a tab, yet no QAction shortcut may be set.
TEST_F(MainWindowTest, MenusCarryTheirCaptionsShortcutsAndStates)
{
    TfrmMain &w = open();
    const struct
    {
        QAction *item;
        const char *caption;
        bool enabled;
    } items[] = {
        { w.Addfiles1, "添加文件夹(&A)...\tCtrl+O", true },
        { w.AddFolder1, "添加整个文件夹(&D)...\tCtrl+D", true },
        { w.Removeselected2, "移除选定文件(&R)\tDel", false },
        { w.Clearfilelist2, "清除列表(&C)", false },
        { w.Exit1, "退出(&X)\tCtrl+Q", true },
        { w.Settings1, "设置(&S)...", true },
        { w.Help1, "帮助(&H)\tF1", true },
        { w.About2, "关于(&A)...", true },
        { w.Removefile1, "移除文件(&R)", false },
        { w.Checkall1, "全选(&A)", false },
        { w.Uncheckall1, "全不选(&U)", false },
        { w.OpenFolder1, "打开所在文件夹(&O)", false },
        { w.OpenResult1, "打开结果(&P)", false },
    };
    for (const auto &i : items) {
        EXPECT_EQ(i.item->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(i.item->isEnabled(), i.enabled) << i.caption;
        EXPECT_TRUE(i.item->shortcut().isEmpty()) << "keys are handled on release only";
    }
    EXPECT_EQ(w.File1->title(), "文件(&F)");
    EXPECT_EQ(w.Setiings1->title(), "设置(&S)");
    EXPECT_EQ(w.About1->title(), "帮助(&H)");
    EXPECT_EQ(w.ToolButton1->text(), "添加文件夹(&A)");
    EXPECT_EQ(w.ToolButton5->text(), "调整大小(&R)");
    // Like Button1, ToolButton5 starts disabled while the list is empty.
    EXPECT_FALSE(w.ToolButton5->isEnabled());
    EXPECT_TRUE(w.ToolButton6->isEnabled());
}

} // namespace
