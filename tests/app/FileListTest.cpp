/*
 * Exercises the main window's file list through the MainWindowFixture harness, which supplies the
 * window, a music folder of sample files, scripted file dialogs, prompts and message boxes, and
 * the settings store. Each test opens the window, adds files through the scripted open dialog,
 * then drives clicks, keys or commands and checks the list cells, the check states, the status
 * panels and the done label. Parameterised suites cover how target names are built and how each
 * AddFiles setting treats files that already look like results. The expected figures are computed
 * with AnalyseFile on the same files, so the list and the analysis must agree.
 */
#include "MainWindowFixture.h"

#include "AnalyseFile.h"

#include "TfrmYesNo.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QToolButton>

namespace {

using FileListTest = MainWindowTest;

// Returns true only when all five list buttons and all five list menu actions have the given
// enabled state, so one failing control fails the whole check.
bool ListCommandsEnabled(TfrmMain &w, bool enabled)
{
    for (QWidget *control : { static_cast<QWidget *>(w.Button1), static_cast<QWidget *>(w.Button4),
             static_cast<QWidget *>(w.ToolButton5), static_cast<QWidget *>(w.ToolButton2),
             static_cast<QWidget *>(w.ToolButton3) })
        if (control->isEnabled() != enabled)
            return false;
    for (QAction *item : { w.Clearfilelist2, w.Removefile1, w.Removeselected2, w.Checkall1, w.Uncheckall1 })
        if (item->isEnabled() != enabled)
            return false;
    return true;
}

TEST_F(FileListTest, AddedFilesBecomeCheckedRows)
{
    TfrmMain &w = open();
    const QStringList files = { song("one.mp3"), song("two.mp3", "mpeg2.mp3"), song("three.mp3") };
    add(files);

    ASSERT_EQ(desktop.dialogs.size(), 1u);
    EXPECT_EQ(desktop.dialogs[0].filter, "MP3 文件  (*.mp3)");
    EXPECT_EQ(desktop.dialogs[0].owner, &w);
    ASSERT_EQ(w.ListView1->rowCount(), 3);
    // Rows hold full paths, so every expected cell is built from the music folder plus a trailing
    // slash.
    const QString folder = QFile::decodeName(music.c_str()) + "/";
    EXPECT_EQ(w.state().BatchFolder, folder);
    EXPECT_EQ(cell(0, 0), folder + "one.mp3");
    EXPECT_EQ(cell(0, 1), folder + "one.lite.mp3");
    const auto bytes = std::filesystem::file_size(music / "one.mp3");
    // The size column is the byte count divided by 1024, printed with up to 15 significant digits
    // and followed by " Kb".
    EXPECT_EQ(cell(0, 2), QString::number(static_cast<double>(bytes) / 1024.0, 'g', 15) + " Kb");
    // 128 kbit/s source, 80 kbit/s preset: the analysis's estimate, close to five eighths of a
    // source without tags.
    const FileEstimate estimate = AnalyseFile(music / "one.mp3", 80);
    EXPECT_EQ(cell(0, 3), QString::fromStdString(EstimateText(estimate.outcome, estimate.size, ".")));
    // 80/128 is 0.625, and the estimate must land within two percent of the source size around
    // that ratio.
    EXPECT_NEAR(static_cast<double>(estimate.size.resultBytes), 0.625 * static_cast<double>(bytes),
        0.02 * static_cast<double>(bytes));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.ListView1->isChecked(i));
    EXPECT_TRUE(ListCommandsEnabled(w, true));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   3");
    EXPECT_EQ(panel(2), "文件完成： 0 /   3");
    EXPECT_EQ(panel(1), "总计文件：   3");
    EXPECT_EQ(w.state().CheckedCount, 3);
    // A successful add saves the settings with the folder of the chosen files.
    EXPECT_EQ(settings().ReadString("常规   ", "目录", "none"), folder.toStdString());

    // The same file again adds no second row; a new one does, and a click in the list refreshes the
    // counts.
    add({ files[0], song("four.mp3") });
    EXPECT_EQ(w.ListView1->rowCount(), 4);
    EXPECT_EQ(cell(3, 0), folder + "four.mp3");
    // The panel lost its padding after the click, which shows that ListView1Click rebuilds the
    // counts rather than keeping the text from the add.
    w.ListView1Click();
    EXPECT_EQ(panel(1), "总计文件：4");
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   4");
}

// Space gives every selected row the opposite of the current row's check, and the counts follow.
TEST_F(FileListTest, SpaceTogglesTheSelectedRowsAndTheCountsFollow)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3"), song("c.mp3"), song("d.mp3") });
    // Row 2 is unchecked while current row 1 stays checked, so the selection mixes states and the
    // current row alone decides the toggle.
    w.ListView1->setChecked(2, false);
    w.ListView1Click();
    QItemSelectionModel *selection = w.ListView1->selectionModel();
    selection->setCurrentIndex(w.ListView1->rows()->index(1, 0), QItemSelectionModel::NoUpdate);
    w.ListView1->setRowSelected(1, true);
    w.ListView1->setRowSelected(2, true);

    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_EQ((std::vector<bool> { w.ListView1->isChecked(0), w.ListView1->isChecked(1),
                  w.ListView1->isChecked(2), w.ListView1->isChecked(3) }),
        (std::vector<bool> { true, false, false, true }))
        << "the current row was checked: every selected row is unchecked";
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   2");
    EXPECT_EQ(panel(2), "文件完成： 0 /   2");

    // Row 1 is now unchecked, so the same key checks both selected rows again and all four count.
    QTest::keyClick(w.ListView1, Qt::Key_Space);
    EXPECT_TRUE(w.ListView1->isChecked(1));
    EXPECT_TRUE(w.ListView1->isChecked(2));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   4");
}

TEST_F(FileListTest, CancelledDialogChangesNothing)
{
    TfrmMain &w = open();
    // An empty list stands for a cancelled dialog; unlike a successful add, no settings file is
    // written.
    add({});
    EXPECT_EQ(w.ListView1->rowCount(), 0);
    EXPECT_TRUE(ListCommandsEnabled(w, false));
    EXPECT_FALSE(std::filesystem::exists(environment.settingsFile));
}

struct TargetCase
{
    const char *name;
    const char *file;
    const char *target;
};

// Lets gtest print a parameter by its case name instead of raw bytes.
void PrintTo(const TargetCase &c, std::ostream *os)
{
    *os << c.name;
}

class TargetNameTest : public MainWindowTest, public testing::WithParamInterface<TargetCase>
{
};

TEST_P(TargetNameTest, TargetDropsTheLastFourBytes)
{
    TfrmMain &w = open();
    add({ song(GetParam().file) });
    ASSERT_EQ(w.ListView1->rowCount(), 1);
    // The target keeps the source path minus its last four bytes plus ".lite.mp3": "song.mpeg"
    // becomes "song." and then "song..lite.mp3", and "abc" leaves nothing before the suffix.
    EXPECT_EQ(cell(0, 1), QFile::decodeName(music.c_str()) + "/" + QString::fromUtf8(GetParam().target));
    // Plain names never look like earlier results, so no prompt is shown.
    EXPECT_TRUE(desktop.prompts.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, TargetNameTest,
    testing::Values(TargetCase { "Short", "a.mp3", "a.lite.mp3" },
        TargetCase { "LongExtension", "song.mpeg", "song..lite.mp3" },
        TargetCase { "UpperCaseIsNoResult", "X.LITE.MP3", "X.LITE.lite.mp3" },
        TargetCase { "FourBytes", "abcd", ".lite.mp3" }, TargetCase { "ThreeBytes", "abc", ".lite.mp3" },
        TargetCase { "ChineseName", "歌曲.mp3", "歌曲.lite.mp3" }),
    [](const testing::TestParamInfo<TargetCase> &info) { return info.param.name; });

struct ModeCase
{
    const char *name;
    int mode;
    std::vector<int> answers; // prompt answers in order
    int prompts; // prompts expected
    std::vector<bool> added; // for x.lite.mp3, y.lite.mp3, z.lite.mp3
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.name;
}

class AddFilesModeTest : public MainWindowTest, public testing::WithParamInterface<ModeCase>
{
};

TEST_P(AddFilesModeTest, ResultsOfEarlierRunsFollowTheMode)
{
    const ModeCase &c = GetParam();
    // The mode is written before the window opens, so it is read from the settings at open.
    settings().WriteInteger("设置", "AddFiles", c.mode);
    TfrmMain &w = open();
    // Answers are consumed one per prompt in order; a to-all answer ends the prompting for the
    // rest of that dialog.
    desktop.promptAnswers.assign(c.answers.begin(), c.answers.end());
    const QStringList files = { song("x.lite.mp3"), song("y.lite.mp3"), song("z.lite.mp3") };
    add(files);

    ASSERT_EQ(static_cast<int>(desktop.prompts.size()), c.prompts);
    if (c.prompts > 0) {
        EXPECT_EQ(desktop.prompts[0].fileName, "x.lite.mp3");
        EXPECT_EQ(desktop.prompts[0].owner, &w);
        // Only the first prompt is checked for file name, owner and the number passed on.
        EXPECT_EQ(desktop.prompts[0].osVersionNumber, 61);
    }
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        if (c.added[static_cast<std::size_t>(i)])
            expected << files[i];
    QStringList rows;
    for (int i = 0; i < w.ListView1->rowCount(); ++i)
        rows << cell(i, 0);
    EXPECT_EQ(rows, expected);
    // The run button follows whether any row was added.
    EXPECT_EQ(w.Button1->isEnabled(), !expected.isEmpty());
}

using P = TfrmYesNo;
INSTANTIATE_TEST_SUITE_P(Modes, AddFilesModeTest,
    testing::Values(ModeCase { "NeverAddsWithoutAsking", 1, {}, 0, { false, false, false } },
        ModeCase { "AlwaysAddsWithoutAsking", 2, {}, 0, { true, true, true } },
        ModeCase { "LowEightBitsOf258AreAlways", 258, {}, 0, { true, true, true } },
        ModeCase { "AskYesToAllAtFirst", 3, { P::YesToAll }, 1, { true, true, true } },
        ModeCase { "AskNoToAllAtFirst", 3, { P::NoToAll }, 1, { false, false, false } },
        ModeCase { "AskYesAsksAgain", 3, { P::Yes, P::No, P::Yes }, 3, { true, false, true } },
        ModeCase { "AskNoThenYesToAll", 3, { P::No, P::YesToAll }, 2, { false, true, true } },
        ModeCase { "UnknownModePassesOver", 4, {}, 0, { false, false, false } }),
    [](const testing::TestParamInfo<ModeCase> &info) { return info.param.name; });

TEST_F(FileListTest, YesToAllLastsForOneDialogOnly)
{
    TfrmMain &w = open();
    // YesToAll covers both files of the first dialog with one prompt, the second dialog asks again
    // and No keeps c out: two prompts, two rows.
    desktop.promptAnswers = { P::YesToAll, P::No };
    add({ song("a.lite.mp3"), song("b.lite.mp3") });
    add({ song("c.lite.mp3") });
    EXPECT_EQ(desktop.prompts.size(), 2u);
    EXPECT_EQ(w.ListView1->rowCount(), 2);
}

TEST_F(FileListTest, FilesWithoutUsableHeaderOrGoneStayInTheList)
{
    TfrmMain &w = open();
    // 3000 identical bytes give no usable header, so the file is listed but its estimate column
    // shows the error text.
    WriteBytes(music / "noise.mp3", Fill(3000, 0x11));
    const QString noise = QFile::decodeName((music / "noise.mp3").c_str());
    const QString gone = QFile::decodeName((music / "gone.mp3").c_str());
    add({ noise, gone });
    ASSERT_EQ(w.ListView1->rowCount(), 2);
    EXPECT_EQ(cell(0, 3), "错误 ");
    // A file that does not exist gets the error text in its size column and "0" as its estimate.
    EXPECT_EQ(cell(1, 2), "错误 ");
    EXPECT_EQ(cell(1, 3), "0");
}

TEST_F(FileListTest, PresetChangeReEstimatesEveryRow)
{
    TfrmMain &w = open();
    const QString one = song("one.mp3");
    add({ one, song("two.mp3"), song("three.mp3") });
    const QString size = cell(0, 2);
    w.ListView1->setChecked(1, false);
    // Row 1 is unchecked and three.mp3 is deleted before the preset changes, so one change covers
    // checked, unchecked and vanished rows.
    std::filesystem::remove(music / "three.mp3");

    w.ComboBox1->setCurrentIndex(8); // 128 kbit/s: the estimate equals the source size
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand to run the
    // re-estimate.
    emit w.ComboBox1->activated(8);
    EXPECT_EQ(cell(0, 3), size);
    EXPECT_EQ(cell(1, 3), size);
    EXPECT_EQ(cell(2, 3), "0");
    // The size column keeps the figure from the add even for the deleted file.
    EXPECT_EQ(cell(2, 2), size) << "the size column is not recomputed";
    // The figures behind the texts follow the new preset, whether the row is checked or not.
    const FileEstimate at128 = AnalyseFile(music / "one.mp3", 128);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(w.ListView1->rows()->row(row).estimate.size.resultBytes, at128.size.resultBytes);
        EXPECT_EQ(
            w.ListView1->rows()->row(row).estimate.size.encoderOutputBytes, at128.size.encoderOutputBytes);
    }
    EXPECT_EQ(w.ListView1->rows()->row(2).estimate.outcome, EstimateOutcome::Missing);
    EXPECT_FALSE(w.ListView1->rows()->row(2).estimate.basis.has_value())
        << "nothing kept of a file that is gone";
}

TEST_F(FileListTest, RemoveDeletesTheSelectedRowsInOrder)
{
    TfrmMain &w = open();
    QStringList files;
    for (const char *name : { "a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3" })
        files << song(name);
    add(files);

    // Nothing selected: nothing removed, the counts refreshed all the same.
    w.StatusPanels[1]->setText(QString());
    w.Removefile1Click();
    EXPECT_EQ(w.ListView1->rowCount(), 5);
    EXPECT_EQ(panel(1), "总计文件：5");

    for (int i : { 0, 2, 4 })
        w.ListView1->setRowSelected(i, true);
    // Rows 0, 2 and 4 go, leaving b and d in their old order.
    w.Removefile1Click();
    ASSERT_EQ(w.ListView1->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), files[1]);
    EXPECT_EQ(cell(1, 0), files[3]);
    EXPECT_TRUE(ListCommandsEnabled(w, true));

    w.ListView1->selectAll();
    w.Removefile1Click();
    EXPECT_EQ(w.ListView1->rowCount(), 0);
    // Emptying the list disables every list command and resets both counts.
    EXPECT_TRUE(ListCommandsEnabled(w, false));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   0");
    EXPECT_EQ(panel(1), "总计文件：0");
}

TEST_F(FileListTest, ClearAsksFirst)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    w.ListView1->setChecked(0, false);

    desktop.answers = { QMessageBox::No };
    // The panel is cleared first to show that counts are refreshed even when the answer is No.
    w.StatusPanels[1]->setText(QString());
    w.Button4Click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, "确定要清除文件列表吗？");
    EXPECT_EQ(desktop.messages[0].caption, "Brimtoller");
    EXPECT_EQ(desktop.messages[0].icon, QMessageBox::Question);
    EXPECT_EQ(desktop.messages[0].defaultButton, QMessageBox::Yes);
    EXPECT_EQ(desktop.messages[0].owner, &w);
    EXPECT_EQ(w.ListView1->rowCount(), 2);
    EXPECT_EQ(panel(1), "总计文件：2");
    // Row 0 was unchecked, so one of the two rows counts as to do.
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   1");

    desktop.answers = { QMessageBox::Yes };
    // The tool button clears the list like Button4, asking the same question.
    w.ToolButton2->click();
    EXPECT_EQ(w.ListView1->rowCount(), 0);
    EXPECT_TRUE(ListCommandsEnabled(w, false));
    EXPECT_EQ(panel(1), "总计文件：0");
}

TEST_F(FileListTest, CheckAndUncheckAll)
{
    TfrmMain &w = open();
    w.lblDone->setText("untouched");
    w.Checkall1Click();
    w.Uncheckall1Click();
    // With no rows, neither command touches the done label.
    EXPECT_EQ(w.lblDone->text(), "untouched") << "an empty list does nothing at all";

    add({ song("a.mp3"), song("b.mp3"), song("c.mp3"), song("d.mp3") });
    w.Uncheckall1->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w.ListView1->isChecked(i));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   0");
    // CountChecked agrees with the label after Uncheck all.
    EXPECT_EQ(w.CountChecked(), 0);

    w.Checkall1->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(w.ListView1->isChecked(i));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   4");
    EXPECT_EQ(panel(2), "文件完成： 0 /   4");
    EXPECT_EQ(w.state().CheckedCount, 4);
}

TEST_F(FileListTest, ClickingACheckBoxRefreshesTheCounts)
{
    TfrmMain &w = open();
    add({ song("a.mp3"), song("b.mp3") });
    const QRect rect = w.ListView1->visualRect(w.ListView1->model()->index(1, 0));
    // The check box sits at the start of the first column.
    const QPoint box(rect.left() + w.ListView1->style()->pixelMetric(QStyle::PM_IndicatorWidth) / 2 + 4,
        rect.center().y());
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(w.ListView1->isChecked(1));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   1");
    // A click beside the rows refreshes them too.
    w.lblDone->setText(QString());
    // A point near the bottom-left of the viewport; after the label is cleared, the click must
    // still rebuild it.
    QTest::mouseClick(
        w.ListView1->viewport(), Qt::LeftButton, {}, QPoint(5, w.ListView1->viewport()->height() - 5));
    EXPECT_EQ(w.lblDone->text(), "文件完成： 0 /   1");
}

} // namespace
