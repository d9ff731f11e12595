/*
 * Tests that the main window's choices are stored in and read back from the settings file reached
 * through the fixture's `settings()`. The window reads that file when `open()` builds it and
 * writes it after `add()` and on `close()`. The parameterised suites write one raw value before
 * opening, then check how the window clamps or rejects it and how it reaches `runSettings()`.
 * Other tests cover a read-only settings file, the folder remembered by the add dialog, and the
 * settings dialog. That dialog runs modally inside `Settings1Click`, so each test drives it from a
 * zero-delay timer queued before the click.
 */
#include "MainWindowFixture.h"

#include "EncoderJobs.h"
#include "TagTool.h"
#include "TfrmSettings.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <sys/stat.h>

namespace {

using SettingsTransferTest = MainWindowTest;

// Changes four controls, adds a file and closes, then opens a second window and checks that every
// choice comes back. It also checks that loading raises no priority warning and that the add
// dialog starts in the fixture's music folder with a trailing slash.
TEST_F(SettingsTransferTest, ChoicesSurviveARestart)
{
    TfrmMain &first = open();
    first.TrackBar1->setValue(7);
    first.ComboBox1->setCurrentIndex(10);
    first.ComboBox4->setCurrentIndex(2);
    first.ComboBox3->setCurrentIndex(3);
    add({ song("a.mp3") });
    first.close();
    // Names are matched without their blanks and case; the saved file reads back under them.
    EXPECT_EQ(settings().ReadInteger("常规", "品质", -1), 7);

    TfrmMain &second = open();
    EXPECT_EQ(second.TrackBar1->value(), 7);
    EXPECT_EQ(second.ComboBox1->currentIndex(), 10);
    EXPECT_EQ(second.ComboBox4->currentIndex(), 2);
    EXPECT_EQ(second.ComboBox3->currentIndex(), 3);
    // The confirmed priority follows ComboBox3's restored index 3.
    EXPECT_EQ(second.ConfirmedPriorityIndex(), 3);
    EXPECT_TRUE(desktop.messages.empty()) << "loading settings raises no priority warning";
    second.Button2Click();
    EXPECT_EQ(desktop.dialogs.back().folder, QFile::decodeName(music.c_str()) + "/");
}

// Holds one stored value and the three window results expected after opening with it; `section`
// and `key` are written exactly as given, trailing blanks included.
struct StoredCase
{
    const char *name;
    const char *section;
    const char *key;
    const char *value;
    int quality;
    int preset;
    int addFilesMode;
};

// Lets gtest show a failing parameter by its name instead of its raw bytes.
void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredValueTest : public MainWindowTest, public testing::WithParamInterface<StoredCase>
{
};

TEST_P(StoredValueTest, LoadsAndClamps)
{
    const StoredCase &c = GetParam();
    // Only this one key is written, so the fields not under test must show the defaults that every
    // other row expects: quality 0, preset 5 and add-files mode 3.
    ASSERT_TRUE(settings().WriteString(c.section, c.key, c.value));
    TfrmMain &w = open();
    EXPECT_EQ(w.TrackBar1->value(), c.quality);
    EXPECT_EQ(w.ComboBox1->currentIndex(), c.preset);
    EXPECT_EQ(w.state().settings.AddFilesMode, c.addFilesMode);
}

// Worked cases: quality 15 is held at 9 and -3 at 0, while "high" falls back to 0. Preset 20
// leaves the list with no selection (-1), while 12 is kept. For add-files, 258 is 0x102, so
// keeping its low eight bits gives 2. The last row shows that keys written without blanks reach
// the same entries.
INSTANTIATE_TEST_SUITE_P(Values, StoredValueTest,
    testing::Values(StoredCase { "QualityAboveRange", "常规   ", "品质   ", "15", 9, 5, 3 },
        StoredCase { "QualityBelowRange", "常规   ", "品质   ", "-3", 0, 5, 3 },
        StoredCase { "QualityNotANumber", "常规   ", "品质   ", "high", 0, 5, 3 },
        StoredCase { "PresetOutOfRange", "常规   ", "比特率", "20", 0, -1, 3 },
        StoredCase { "PresetInRange", "常规   ", "比特率", "12", 0, 12, 3 },
        StoredCase { "AddFilesLowEightBits", "设置", "AddFiles", "258", 0, 5, 2 },
        StoredCase { "AddFilesNotANumber", "设置", "AddFiles", "abc", 0, 5, 3 },
        StoredCase { "NamesWithoutTheirBlanks", "常规", "品质", "4", 4, 5, 3 }),
    [](const testing::TestParamInfo<StoredCase> &info) { return info.param.name; });

// A null key means nothing is written, so the defaults of 0 jobs and no kept tag are checked.
struct ChoiceCase
{
    const char *name;
    const char *key;
    const char *value;
    int jobsSetting; // what the window keeps
    bool keepTag;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredRunChoiceTest : public MainWindowTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(StoredRunChoiceTest, ReachesTheRun)
{
    const ChoiceCase &c = GetParam();
    if (c.key != nullptr) {
        ASSERT_TRUE(settings().WriteString("设置", c.key, c.value));
    }
    TfrmMain &w = open();
    EXPECT_EQ(w.state().settings.Jobs, c.jobsSetting);
    EXPECT_EQ(w.state().settings.KeepTag, c.keepTag);
    // Checks that `runSettings()` turns the kept count into `EncoderJobs` and passes KeepTag
    // through as `keepWholeTag`, the values a run will use.
    const RunSettings choices = w.runSettings();
    EXPECT_EQ(choices.jobs, EncoderJobs(c.jobsSetting));
    EXPECT_EQ(choices.keepWholeTag, c.keepTag);
}

// Jobs from 4 to 16 are kept, while 17, -1 and text all become 0, the automatic setting. KeepTag
// is true only for "1", so "2" counts as off.
INSTANTIATE_TEST_SUITE_P(Values, StoredRunChoiceTest,
    testing::Values(ChoiceCase { "NothingStored", nullptr, nullptr, 0, false },
        ChoiceCase { "FourJobs", "Jobs", "4", 4, false },
        ChoiceCase { "SixteenJobs", "Jobs", "16", 16, false },
        ChoiceCase { "JobsAboveRangeAreAutomatic", "Jobs", "17", 0, false },
        ChoiceCase { "NegativeJobsAreAutomatic", "Jobs", "-1", 0, false },
        ChoiceCase { "JobsNotANumberAreAutomatic", "Jobs", "many", 0, false },
        ChoiceCase { "KeepTag", "KeepTag", "1", 0, true },
        ChoiceCase { "KeepTagOff", "KeepTag", "0", 0, false },
        ChoiceCase { "KeepTagOtherValue", "KeepTag", "2", 0, false }),
    [](const testing::TestParamInfo<ChoiceCase> &info) { return info.param.name; });

// 20 is beyond the preset list, so the list opens with no selection and closing stores its index
// -1 in place of the old 20.
TEST_F(SettingsTransferTest, ListWithoutSelectionIsSavedAsMinusOne)
{
    settings().WriteInteger("常规   ", "比特率", 20);
    TfrmMain &w = open();
    w.close();
    EXPECT_EQ(settings().ReadInteger("常规   ", "比特率", 0), -1);
}

// Cancelling the add dialog must not lose the folder read from settings, so closing writes the
// same path back.
TEST_F(SettingsTransferTest, ClosingWithoutAddingWritesTheLoadedFolderBack)
{
    settings().WriteString("常规   ", "目录", "/srv/music/live/");
    TfrmMain &w = open();
    w.Button2Click(); // cancelled
    EXPECT_EQ(desktop.dialogs.back().folder, "/srv/music/live/");
    w.close();
    EXPECT_EQ(settings().ReadString("常规   ", "目录", ""), "/srv/music/live/");
}

// Quality 2 is stored before the file is made read-only, so every later save fails. The failed
// save during `add` gives exactly one critical message owned by the window, the rows are still
// added, and the file's bytes stay unchanged. Closing tries again, gives a second message and
// still hides the window.
TEST_F(SettingsTransferTest, ReadOnlySettingsFileIsReportedOnceAndFilesAreAddedAllTheSame)
{
    settings().WriteInteger("常规   ", "品质   ", 2);
    const Bytes before = ReadBytes(environment.settingsFile);
    ::chmod(environment.settingsFile.c_str(), 0444);
    TfrmMain &w = open();
    w.TrackBar1->setValue(5);
    add({ song("a.mp3"), song("b.mp3") });

    EXPECT_EQ(w.ListView1->rowCount(), 2);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &failure = desktop.messages[0];
    EXPECT_EQ(failure.text,
        "无法写入到" + QFile::decodeName(environment.settingsFile.c_str())
            + "\n可能该文件为只读属性或者不允许操作：（");
    EXPECT_EQ(failure.caption, "Brimtoller");
    EXPECT_EQ(failure.icon, QMessageBox::Critical);
    EXPECT_EQ(failure.owner, &w);
    EXPECT_EQ(ReadBytes(environment.settingsFile), before);

    // Closing reports it again and closes all the same.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(desktop.messages.size(), 2u);
}

// The dialog starts with RadioButton6 checked and the test picks RadioButton5. After OK the window
// reloads from the file, so the unsaved preset 9 returns to the 5 saved by `add`. The estimate in
// column 3 stays the same, and add-files mode 2 is both kept in the window and stored in the file.
TEST_F(SettingsTransferTest, SettingsDialogReloadsTheStoredChoices)
{
    TfrmMain &w = open();
    add({ song("a.mp3") }); // saves preset 5
    const QString estimate = cell(0, 3);
    w.ComboBox1->setCurrentIndex(9);

    // Choose "always" in the dialog and confirm it.
    QTimer::singleShot(0, [] {
        // Runs once the modal loop of `Settings1Click` has started, so the active modal widget is
        // the dialog.
        auto *dialog = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->findChild<QRadioButton *>("RadioButton6")->isChecked());
        dialog->findChild<QRadioButton *>("RadioButton5")->setChecked(true);
        dialog->findChild<QPushButton *>("btnOk")->click();
    });
    w.Settings1Click();
    EXPECT_EQ(w.ComboBox1->currentIndex(), 5) << "the stored preset is back";
    EXPECT_EQ(cell(0, 3), estimate) << "without a re-estimate";
    EXPECT_EQ(w.state().settings.AddFilesMode, 2);
    EXPECT_EQ(settings().ReadInteger("设置    ", "AddFiles", 0), 2);

    // A file from an earlier run now goes in without a question.
    add({ song("a.lite.mp3") });
    // Under mode 2 a file from an earlier run is added with no prompt.
    EXPECT_TRUE(desktop.prompts.empty());
    EXPECT_EQ(w.ListView1->rowCount(), 2);
}

// Turning KeepTag on must re-estimate the existing row at once. The tag written by the tool then
// pushes the tag estimate above 100000 bytes and the total past its earlier size by as much.
// Turning it off again brings back the first size text and a tag under 1000 bytes.
TEST_F(SettingsTransferTest, KeepingTheWholeTagReestimatesTheRows)
{
    TfrmMain &w = open();
    const QString source = song("covered.mp3");
    RunTagTool({ "write-v24-rich", source }); // a cover of 100 KB among other frames
    add({ source });
    const std::int64_t before = w.ListView1->rows()->row(0).estimate.size.resultBytes;
    const QString seven = cell(0, 3);

    // The order matters, because the false pass checks that switching the option off undoes the
    // true pass.
    for (const bool keep : { true, false }) {
        QTimer::singleShot(0, [keep] {
            auto *dialog = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QCheckBox *>("chkKeepTag")->setChecked(keep);
            dialog->findChild<QPushButton *>("btnOk")->click();
        });
        w.Settings1Click();
        EXPECT_EQ(w.state().settings.KeepTag, keep);
        EXPECT_EQ(settings().ReadInteger("设置    ", "KeepTag", -1), keep ? 1 : 0);
        if (keep) {
            // The cover and the other frames now come along: about 100 KB more.
            EXPECT_NE(cell(0, 3), seven);
            EXPECT_GT(w.ListView1->rows()->row(0).estimate.resultTagBytes, 100000);
            EXPECT_GT(w.ListView1->rows()->row(0).estimate.size.resultBytes, before + 100000);
        } else {
            EXPECT_EQ(cell(0, 3), seven);
            EXPECT_LT(w.ListView1->rows()->row(0).estimate.resultTagBytes, 1000);
        }
    }
}

} // namespace
