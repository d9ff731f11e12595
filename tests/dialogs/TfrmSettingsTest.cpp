/*
 * Exercises the settings dialog end to end: its layout and tab order, and the icon chosen by the
 * system version number. It also checks how stored values are shown and what OK, Cancel, help and
 * write failures do to the INI file in a temporary directory. The fixture builds the dialog from a
 * Settings value, the file path, the fake desktop and the program folder. Tests then run it
 * modally, act on controls found by object name and read the file back through IniFile. Message
 * boxes, launched help files and folder choices go through FakeDesktop, which records them or
 * supplies queued answers.
 */
#include "TfrmSettings.h"

#include "DialogDriver.h"
#include "FakeDesktop.h"
#include "IniFile.h"
#include "TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Default system version number; the icon cases expect it to select the same image as version 50.
constexpr int Linux61 = 61;

// Keeps the file's bytes as they are, so tests compare exact contents, line breaks included.
std::string ReadText(const fs::path &path)
{
    const Bytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const fs::path &path, std::string_view text)
{
    WriteBytes(path, TextBytes(text));
}

// Builds a Settings with only the three fields the choice tests vary; every other field keeps its
// default.
Settings Opened(std::uint8_t addFilesMode, bool keepTag, int jobs)
{
    Settings settings;
    settings.AddFilesMode = addFilesMode;
    settings.KeepTag = keepTag;
    settings.Jobs = jobs;
    return settings;
}

class SettingsDialogTest : public testing::Test
{
protected:
    // Shortcut for a default Settings with just the add-files mode set.
    TfrmSettings &dialog(std::uint8_t addFilesMode, int osVersionNumber = Linux61)
    {
        Settings settings;
        settings.AddFilesMode = addFilesMode;
        return dialog(settings, osVersionNumber);
    }
    TfrmSettings &dialog(Settings settings, int osVersionNumber = Linux61)
    {
        // emplace destroys any earlier dialog first, so each call gives a fresh one bound to the
        // same settings file.
        m_dialog.emplace(desktop, settingsFile, settings, ProgramFolder(dir.path()), osVersionNumber);
        return *m_dialog;
    }

    template<class T> T *control(const char *name)
    {
        T *found = m_dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    /// Clicks a button, or a choice on its round mark.
    void click(const char *name)
    {
        auto *button = control<QAbstractButton>(name);
        QPoint point = button->rect().center();
        // A radio button toggles only when hit inside its click area, and the centre of a wide
        // button can lie past its text. So the style's indicator rectangle is clicked instead.
        if (auto *radio = qobject_cast<QRadioButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            point = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, point);
    }

    // Gives -1 when the key is absent, so a missing key never passes for a stored mode.
    std::int32_t stored(std::string_view section = "设置") const
    {
        return IniFile(settingsFile).ReadInteger(section, "AddFiles", -1);
    }

    TempDir dir;
    // Members are built in declaration order, so dir exists before this path is formed inside it.
    fs::path settingsFile = dir / "brimtoller.ini";
    FakeDesktop desktop;

private:
    std::optional<TfrmSettings> m_dialog;
};

// ---- the form -----------------------------------------------------------------------------------

TEST_F(SettingsDialogTest, IsTheSettingsDialogWithOnlyACloseBox)
{
    TfrmSettings &settings = dialog(3);
    EXPECT_EQ(settings.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(settings.size(), QSize(400, 490));
    const Qt::WindowFlags flags = settings.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);

    EXPECT_EQ(control<QGroupBox>("GroupBox2")->title(), QStringLiteral("添加已调整大小的文件"));
    EXPECT_EQ(control<QRadioButton>("RadioButton4")->text(), QStringLiteral("从不"));
    EXPECT_EQ(control<QRadioButton>("RadioButton5")->text(), QStringLiteral("总是"));
    EXPECT_EQ(control<QRadioButton>("RadioButton6")->text(), QStringLiteral("询问"));
    EXPECT_EQ(control<QPushButton>("btnOk")->text(), QStringLiteral("确定(&O)"));
    EXPECT_EQ(control<QPushButton>("btnCancle")->text(), QStringLiteral("取消(&C)"));
    EXPECT_EQ(control<QPushButton>("btnHelpSettings")->text(), QStringLiteral("帮助(&H)"));
    EXPECT_EQ(control<QCheckBox>("chkKeepTag")->text(), QStringLiteral("保留完整标签（封面、歌词等）(&K)"));
    EXPECT_EQ(control<QLabel>("lblJobs")->text(), QStringLiteral("同时编码的文件数："));
    auto *jobs = control<QComboBox>("cmbJobs");
    // Seventeen entries: index 0 is automatic and index i stands for i jobs, for i from 1 to 16.
    ASSERT_EQ(jobs->count(), 17);
    EXPECT_EQ(jobs->itemText(0), QStringLiteral("自动"));
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(jobs->itemText(i), QString::number(i));
    EXPECT_EQ(control<QCheckBox>("chkQuietErrors")->text(),
        QStringLiteral("运行中遇到错误时不弹出提示，在状态列中显示(&Q)"));
    EXPECT_EQ(control<QCheckBox>("chkSkipNotSmaller")->text(), QStringLiteral("跳过不会变小的文件(&S)"));
    EXPECT_EQ(control<QLabel>("lblMinSaving")->text(), QStringLiteral("至少节省(&M)："));
    auto *saving = control<QSpinBox>("spnMinSaving");
    EXPECT_EQ(saving->suffix(), QStringLiteral(" %"));
    EXPECT_EQ(saving->minimum(), 0);
    EXPECT_EQ(saving->maximum(), 90);
    EXPECT_EQ(control<QGroupBox>("grpResultPlace")->title(), QStringLiteral("结果位置"));
    EXPECT_EQ(control<QRadioButton>("rbBeside")->text(), QStringLiteral("保存在原文件旁（*.lite.mp3）(&B)"));
    EXPECT_EQ(
        control<QRadioButton>("rbIntoFolder")->text(), QStringLiteral("保存到文件夹，保持原目录结构(&I)："));
    EXPECT_EQ(control<QPushButton>("btnTargetFolder")->text(), QStringLiteral("浏览(&W)..."));
    EXPECT_EQ(
        control<QRadioButton>("rbReplace")->text(), QStringLiteral("替换原文件（原文件移到回收站）(&R)"));
    EXPECT_EQ(control<QCheckBox>("chkKeepTimes")->text(), QStringLiteral("结果保留原文件的修改时间(&T)"));
}

TEST_F(SettingsDialogTest, TabOrderFollowsTheLayout)
{
    TfrmSettings &settings = dialog(3);
    settings.show();
    control<QRadioButton>("RadioButton6")->setFocus();
    // Ticking this enables spnMinSaving, which makes it a tab stop.
    control<QCheckBox>("chkSkipNotSmaller")->setChecked(true);
    QStringList order;
    QWidget *widget = control<QWidget>("RadioButton6");
    // Twelve stops after RadioButton6, from chkKeepTag through btnHelpSettings.
    for (int i = 0; i < 12; ++i) {
        widget = widget->nextInFocusChain();
        // The spin box's own line edit is part of it, not a stop of its own.
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled()
            || widget->objectName().startsWith(QStringLiteral("qt_")))
            widget = widget->nextInFocusChain();
        order << widget->objectName();
    }
    EXPECT_EQ(order,
        (QStringList { "chkKeepTag", "cmbJobs", "chkQuietErrors", "chkSkipNotSmaller", "spnMinSaving",
            "rbBeside", "rbIntoFolder", "rbReplace", "chkKeepTimes", "btnOk", "btnCancle",
            "btnHelpSettings" }))
        << "the folder field and its button are disabled while results go beside";
}

TEST_F(SettingsDialogTest, EveryControlFitsWithItsWholeText)
{
    TfrmSettings &settings = dialog(3);
    settings.show();
    const QRect client = settings.rect();
    for (QWidget *child : settings.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_TRUE(client.contains(child->geometry())) << "inside the dialog";
        for (QWidget *other : settings.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(other == child || !other->geometry().intersects(child->geometry())) << "no overlap";
    }
    // Children of the result group are checked against the group's own rectangle, since their
    // geometry is relative to it.
    for (QWidget *child : control<QGroupBox>("grpResultPlace")->findChildren<QWidget *>()) {
        SCOPED_TRACE(child->objectName().toStdString());
        EXPECT_TRUE(control<QGroupBox>("grpResultPlace")->rect().contains(child->geometry()));
        for (QWidget *other : control<QGroupBox>("grpResultPlace")->findChildren<QWidget *>())
            EXPECT_TRUE(other == child || !other->geometry().intersects(child->geometry())) << "no overlap";
    }
    for (const char *name : { "chkKeepTag", "lblJobs", "chkQuietErrors", "chkSkipNotSmaller", "lblMinSaving",
             "rbBeside", "rbIntoFolder", "rbReplace", "btnTargetFolder", "chkKeepTimes" }) {
        auto *widget = control<QWidget>(name);
        // A width below the size hint would cut the caption.
        EXPECT_GE(widget->width(), widget->sizeHint().width()) << name << ": the caption is not cut";
    }
}

struct IconCase
{
    const char *name;
    int osVersionNumber;
    const char *resource;
};

void PrintTo(const IconCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsIcon : public SettingsDialogTest, public testing::WithParamInterface<IconCase>
{
};

TEST_P(SettingsIcon, ComesFromTheSetOfTheSystemVersion)
{
    const IconCase &c = GetParam();
    // The two icons must differ for the pixel comparison to show which one was chosen.
    ASSERT_NE(Pixels(QImage(QStringLiteral(":/icon5"))), Pixels(QImage(QStringLiteral(":/icon15"))));
    dialog(3, c.osVersionNumber);
    auto *image = control<QLabel>("Image1");
    EXPECT_EQ(image->geometry(), QRect(16, 16, 48, 48));
    const QImage expected = Pixels(QImage(QString::fromLatin1(c.resource)));
    ASSERT_EQ(expected.size(), QSize(48, 48));
    EXPECT_EQ(Pixels(image->pixmap()), expected);
}

// Versions 50 and 61 expect icon15; 51 and 52 expect icon5.
const IconCase iconCases[] = {
    { "Version50", 50, ":/icon15" },
    { "Version51", 51, ":/icon5" },
    { "Version52", 52, ":/icon5" },
    { "Linux61", 61, ":/icon15" },
};

INSTANTIATE_TEST_SUITE_P(Versions, SettingsIcon, testing::ValuesIn(iconCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the choice shown, and the choice stored by OK -----------------------------------------------

struct ChoiceCase
{
    const char *name;
    std::uint8_t addFilesMode; // what the dialog is opened with
    const char *selected; // the radio button it shows selected
    const char *clicked; // the radio button the user then picks, if any
    // The AddFiles value OK writes and settings() returns.
    int storedByOk;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsChoice : public SettingsDialogTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(SettingsChoice, ShowsTheModeAndOkStoresTheChoice)
{
    const ChoiceCase &c = GetParam();
    TfrmSettings &settings = dialog(c.addFilesMode);
    // Exactly one of the three choices is checked: the one the case names.
    for (const char *radio : { "RadioButton4", "RadioButton5", "RadioButton6" })
        EXPECT_EQ(control<QRadioButton>(radio)->isChecked(), std::string_view(radio) == c.selected) << radio;

    const int result = RunModal(settings, [&] {
        if (c.clicked != nullptr)
            click(c.clicked);
        click("btnOk");
    });

    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(settings.settings().AddFilesMode, c.storedByOk);
    EXPECT_EQ(stored(), c.storedByOk);
    // Names are read without their surrounding blanks, as the main window reads them.
    EXPECT_EQ(stored("设置    "), c.storedByOk);
    EXPECT_TRUE(desktop.messages.empty());
}

// Mapping shown here: 0 and 1 show Never and store 1, 2 shows Always, and 3 and above (7, 255)
// show Ask and store 3. A user's pick stores its own value.
const ChoiceCase choiceCases[] = {
    { "ZeroShowsNever", 0, "RadioButton4", nullptr, 1 },
    { "OneShowsNever", 1, "RadioButton4", nullptr, 1 },
    { "TwoShowsAlways", 2, "RadioButton5", nullptr, 2 },
    { "ThreeShowsAsk", 3, "RadioButton6", nullptr, 3 },
    { "SevenShowsAsk", 7, "RadioButton6", nullptr, 3 },
    { "HighestByteShowsAsk", 255, "RadioButton6", nullptr, 3 },
    { "AskChangedToAlways", 3, "RadioButton6", "RadioButton5", 2 },
    { "AskChangedToNever", 3, "RadioButton6", "RadioButton4", 1 },
    { "NeverChangedToAsk", 1, "RadioButton4", "RadioButton6", 3 },
};

INSTANTIATE_TEST_SUITE_P(Modes, SettingsChoice, testing::ValuesIn(choiceCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, OkChangesOnlyItsOwnLinesOfAnExistingFile)
{
    // An existing file with another section, an extra key in the settings section and a trailing
    // comment line.
    WriteText(settingsFile, "[常规]\n品质=7\n\n[设置]\n优先级=2\nAddFiles=3\nJobs=4\n; note\n");
    TfrmSettings &settings = dialog(Opened(3, false, 4));
    RunModal(settings, [&] {
        click("RadioButton5");
        click("btnOk");
    });
    // AddFiles is changed and Jobs kept where they were, and all other lines stay. The keys the
    // file lacked are inserted after the section's last key, ahead of the comment line.
    EXPECT_EQ(ReadText(settingsFile),
        "[常规]\n品质=7\n\n[设置]\n优先级=2\nAddFiles=2\nJobs=4\nKeepTag=0\nQuietErrors=0\nSkipNotSmaller="
        "0\nMinSaving=10\nResultPlace=0\nResultFolder=\nKeepTimes=0\n; note\n");
}

TEST_F(SettingsDialogTest, HandsBackWhatItDoesNotShowAsItWasOpened)
{
    Settings opened;
    opened.LastFolder = "/srv/music/";
    opened.Quality = 7;
    opened.PresetIndex = 20;
    opened.ChannelMode = 2;
    opened.PriorityIndex = -1;
    opened.FitMegabytes = 650;
    TfrmSettings &settings = dialog(opened);
    RunModal(settings, [&] {
        click("RadioButton4");
        // Index 5 stands for five jobs.
        control<QComboBox>("cmbJobs")->setCurrentIndex(5);
        click("btnOk");
    });
    // Only the two shown values change; fields the dialog has no control for come back as opened.
    Settings expected = opened;
    expected.AddFilesMode = 1;
    expected.Jobs = 5;
    EXPECT_EQ(settings.settings(), expected);
    // A missing file is created holding only the settings section, keys in the order the dialog
    // writes them.
    EXPECT_EQ(ReadText(settingsFile),
        "[设置]\nAddFiles=1\nKeepTag=0\nJobs=5\nQuietErrors=0\nSkipNotSmaller=0\nMinSaving=10\nResultPlace="
        "0\nResultFolder=\nKeepTimes=0\n");
}

// A case for the tag and jobs controls: what is opened, what should show, an optional change and
// the values OK should write.
struct OtherChoiceCase
{
    const char *name;
    Settings opened;
    bool keepTagShown;
    int jobsShown; // item index of cmbJobs
    std::function<void(TfrmSettings &)> change;
    int keepTagStored;
    int jobsStored;
};

void PrintTo(const OtherChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsOtherChoice : public SettingsDialogTest, public testing::WithParamInterface<OtherChoiceCase>
{
};

TEST_P(SettingsOtherChoice, ShowsTheChoicesAndOkStoresThem)
{
    const OtherChoiceCase &c = GetParam();
    TfrmSettings &settings = dialog(c.opened);
    EXPECT_EQ(control<QCheckBox>("chkKeepTag")->isChecked(), c.keepTagShown);
    EXPECT_EQ(control<QComboBox>("cmbJobs")->currentIndex(), c.jobsShown);
    RunModal(settings, [&] {
        if (c.change)
            c.change(settings);
        click("btnOk");
    });
    // keepTagStored is the 0 or 1 in the file; settings() holds it as a boolean.
    EXPECT_EQ(settings.settings().KeepTag, c.keepTagStored == 1);
    EXPECT_EQ(settings.settings().Jobs, c.jobsStored);
    const IniFile file(settingsFile);
    EXPECT_EQ(file.ReadInteger("设置    ", "KeepTag", -1), c.keepTagStored);
    EXPECT_EQ(file.ReadInteger("设置    ", "Jobs", -1), c.jobsStored);
    // AddFiles is written as 3 in every case, the Defaults one included, so a default Settings
    // shows Ask.
    EXPECT_EQ(file.ReadInteger("设置    ", "AddFiles", -1), 3);
}

// Jobs outside 0 to 16 (17 and -2) show automatic and are written back as 0.
const OtherChoiceCase otherChoiceCases[] = {
    { "Defaults", {}, false, 0, nullptr, 0, 0 },
    { "KeptTagAndFourJobs", Opened(3, true, 4), true, 4, nullptr, 1, 4 },
    { "SixteenJobs", Opened(3, false, 16), false, 16, nullptr, 0, 16 },
    { "JobsOutOfRangeShowAutomatic", Opened(3, false, 17), false, 0, nullptr, 0, 0 },
    { "NegativeJobsShowAutomatic", Opened(3, false, -2), false, 0, nullptr, 0, 0 },
    { "KeepTagTickedByKey", {}, false, 0,
        [](TfrmSettings &d) { TypeKey(d.findChild<QCheckBox *>("chkKeepTag"), Qt::Key_Space); }, 1, 0 },
    { "KeepTagCleared", Opened(3, true, 0), true, 0,
        [](TfrmSettings &d) { d.findChild<QCheckBox *>("chkKeepTag")->click(); }, 0, 0 },
    { "TwoJobsChosen", {}, false, 0,
        [](TfrmSettings &d) { d.findChild<QComboBox *>("cmbJobs")->setCurrentIndex(2); }, 0, 2 },
};

TEST_F(SettingsDialogTest, ShowsTheRunChoicesAndOkStoresThem)
{
    Settings opened;
    opened.SkipNotSmaller = false;
    opened.MinSaving = 25;
    TfrmSettings &settings = dialog(opened);
    EXPECT_FALSE(control<QCheckBox>("chkQuietErrors")->isChecked());
    EXPECT_FALSE(control<QSpinBox>("spnMinSaving")->isEnabled()) << "the saving counts only while skipping";
    // The value is shown even while the spin box is disabled.
    EXPECT_EQ(control<QSpinBox>("spnMinSaving")->value(), 25);
    RunModal(settings, [&] {
        control<QCheckBox>("chkQuietErrors")->click();
        control<QCheckBox>("chkSkipNotSmaller")->click();
        EXPECT_TRUE(control<QSpinBox>("spnMinSaving")->isEnabled());
        control<QSpinBox>("spnMinSaving")->setValue(40);
        click("btnOk");
    });
    const IniFile file(settingsFile);
    EXPECT_EQ(file.ReadInteger("设置    ", "QuietErrors", -1), 1);
    EXPECT_EQ(file.ReadInteger("设置    ", "SkipNotSmaller", -1), 1);
    EXPECT_EQ(file.ReadInteger("设置    ", "MinSaving", -1), 40);
}

struct PlaceCase
{
    const char *name;
    int stored;
    const char *shown;
    const char *choose; // the radio button clicked, nullptr: none
    // The ResultPlace value OK writes: 0 beside, 1 into folder, 2 replace.
    int written;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsResultPlace : public SettingsDialogTest, public testing::WithParamInterface<PlaceCase>
{
};

TEST_P(SettingsResultPlace, ShowsThePlaceAndOkStoresIt)
{
    const PlaceCase &c = GetParam();
    Settings opened;
    opened.ResultPlace = c.stored;
    opened.ResultFolder = dir.path().string();
    TfrmSettings &settings = dialog(opened);
    EXPECT_TRUE(control<QRadioButton>(c.shown)->isChecked());
    // The folder field is enabled only while results go into a folder.
    EXPECT_EQ(control<QLineEdit>("edtTargetFolder")->isEnabled(), std::string(c.shown) == "rbIntoFolder");
    RunModal(settings, [&] {
        if (c.choose != nullptr)
            control<QRadioButton>(c.choose)->click();
        click("btnOk");
    });
    EXPECT_EQ(settings.result(), QDialog::Accepted);
    EXPECT_EQ(IniFile(settingsFile).ReadInteger("设置    ", "ResultPlace", -1), c.written);
    // The folder is written back unchanged whatever place is chosen.
    EXPECT_EQ(IniFile(settingsFile).ReadString("设置    ", "ResultFolder", "?"), dir.path().string());
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsResultPlace,
    testing::Values(PlaceCase { "Beside", 0, "rbBeside", nullptr, 0 },
        PlaceCase { "IntoFolder", 1, "rbIntoFolder", nullptr, 1 },
        PlaceCase { "Replace", 2, "rbReplace", nullptr, 2 },
        PlaceCase { "ChooseIntoFolder", 0, "rbBeside", "rbIntoFolder", 1 },
        PlaceCase { "ChooseReplace", 1, "rbIntoFolder", "rbReplace", 2 }),
    [](const auto &info) { return std::string(info.param.name); });

// OK with results going into a folder that cannot take them says so and keeps the dialog open.
TEST_F(SettingsDialogTest, OkRefusesAResultFolderThatCannotTakeResults)
{
    // A regular file whose path is then offered as a folder.
    WriteText(dir / "a file", "x");
    for (const std::string &folder :
        { std::string(), (dir / "missing").string(), (dir / "a file").string() }) {
        SCOPED_TRACE(folder);
        // Cleared each round, so the count below covers this folder only.
        desktop.messages.clear();
        Settings opened;
        opened.ResultPlace = Settings::IntoFolder;
        TfrmSettings &settings = dialog(opened);
        control<QLineEdit>("edtTargetFolder")->setText(QString::fromStdString(folder));
        RunModal(settings, [&] {
            click("btnOk");
            EXPECT_TRUE(settings.isVisible()) << "the dialog stays open";
            ASSERT_EQ(desktop.messages.size(), 1u);
            EXPECT_EQ(desktop.messages[0].text,
                "结果文件夹不存在或无法写入：“" + QString::fromStdString(folder) + "”");
            EXPECT_EQ(desktop.messages[0].owner, &settings);
            // The folder chooser fills the field; then OK goes through.
            desktop.folderChoices.push_back(QString::fromStdString(dir.path().string()));
            click("btnTargetFolder");
            click("btnOk");
        });
        // Accepted only after the second OK, with the chosen folder written.
        EXPECT_EQ(settings.result(), QDialog::Accepted);
        EXPECT_EQ(IniFile(settingsFile).ReadString("设置    ", "ResultFolder", "?"), dir.path().string());
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, SettingsOtherChoice, testing::ValuesIn(otherChoiceCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- leaving without storing --------------------------------------------------------------------

struct CancelCase
{
    const char *name;
    std::function<void(QDialog &)> leave;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsCancel : public SettingsDialogTest, public testing::WithParamInterface<CancelCase>
{
};

TEST_P(SettingsCancel, ClosesWithCancelAndStoresNothing)
{
    const CancelCase &c = GetParam();
    const std::string before = "[设置]\nAddFiles=3\n";
    WriteText(settingsFile, before);
    TfrmSettings &settings = dialog(3);

    bool chosen = false;
    const int result = RunModal(settings, [&] {
        click("RadioButton5");
        chosen = control<QRadioButton>("RadioButton5")->isChecked();
        c.leave(settings);
    });

    EXPECT_TRUE(chosen);
    EXPECT_EQ(result, QDialog::Rejected);
    // Byte for byte unchanged, although another choice was checked before leaving.
    EXPECT_EQ(ReadText(settingsFile), before);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_P(SettingsCancel, DoesNotCreateAMissingFile)
{
    TfrmSettings &settings = dialog(3);
    bool chosen = false;
    const int result = RunModal(settings, [&] {
        click("RadioButton4");
        chosen = control<QRadioButton>("RadioButton4")->isChecked();
        GetParam().leave(settings);
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(result, QDialog::Rejected);
    // Leaving must not create the file.
    EXPECT_FALSE(fs::exists(settingsFile));
}

// Three ways out: Escape, the Cancel button and the window's close box.
const CancelCase cancelCases[] = {
    { "Escape", [](QDialog &d) { TypeKey(&d, Qt::Key_Escape); } },
    { "CancelButton",
        [](QDialog &d) {
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnCancle")), Qt::LeftButton);
        } },
    { "CloseBox", [](QDialog &d) { PressCloseBox(&d); } },
};

INSTANTIATE_TEST_SUITE_P(Ways, SettingsCancel, testing::ValuesIn(cancelCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a settings file that cannot be written -----------------------------------------------------

struct UnwritableCase
{
    const char *name;
    std::function<void(const fs::path &)> spoil; // makes the settings file unwritable
};

void PrintTo(const UnwritableCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsUnwritable : public SettingsDialogTest, public testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(SettingsUnwritable, OkReportsTheFailureOverTheDialogAndStillCloses)
{
    // The file is spoiled before the dialog is built.
    GetParam().spoil(settingsFile);
    // With a folder in place of the file there is no text to keep, so before stays empty.
    const std::string before = fs::is_regular_file(settingsFile) ? ReadText(settingsFile) : std::string();
    TfrmSettings &settings = dialog(3);
    bool shownOverTheDialog = false;
    // Records, at the moment the message appears, whether the dialog is still shown, which proves
    // the error comes before closing.
    desktop.onMessage = [&](const MessageBoxSpec &) { shownOverTheDialog = settings.isVisible(); };

    const int result = RunModal(settings, [&] {
        click("RadioButton5");
        click("btnOk");
    });

    // A failed write still accepts the dialog.
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const MessageBoxSpec &message = desktop.messages.front();
    EXPECT_EQ(message.text,
        QStringLiteral("无法写入到") + QString::fromStdString(settingsFile.string())
            + QStringLiteral("\n可能该文件为只读属性或者不允许操作：（"));
    EXPECT_EQ(message.caption, QStringLiteral("Brimtoller"));
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_EQ(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(message.owner, &settings);
    EXPECT_TRUE(shownOverTheDialog);
    // The folder case skips the content checks, since there is no file to read.
    if (fs::is_regular_file(settingsFile)) {
        EXPECT_EQ(ReadText(settingsFile), before);
        EXPECT_EQ(stored(), 3);
    }
}

// Writes a valid settings file first, so only the permissions make it unwritable.
void WriteWithMode(const fs::path &path, fs::perms mode)
{
    WriteText(path, "[设置]\nAddFiles=3\n");
    fs::permissions(path, mode);
}

const UnwritableCase unwritableCases[] = {
    // No write bit at all: read-only even for root, who could write it.
    { "ReadOnlyFile",
        [](const fs::path &p) {
            WriteWithMode(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } },
    { "NoPermissionsAtAll", [](const fs::path &p) { WriteWithMode(p, fs::perms::none); } },
    { "FolderInPlaceOfTheFile", [](const fs::path &p) { fs::create_directory(p); } },
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsUnwritable, testing::ValuesIn(unwritableCases),
    [](const auto &info) { return std::string(info.param.name); });

// ---- help ---------------------------------------------------------------------------------------

struct HelpCase
{
    const char *name;
    bool helpFilePresent;
    std::function<void(QDialog &)> ask;
};

void PrintTo(const HelpCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsHelp : public SettingsDialogTest, public testing::WithParamInterface<HelpCase>
{
};

TEST_P(SettingsHelp, OpensTheHelpFileOrWarnsOverTheDialog)
{
    const HelpCase &c = GetParam();
    const fs::path helpFile = dir / "Help.html";
    // Help.html in the program folder is what help launches.
    if (c.helpFilePresent)
        WriteText(helpFile, "<html>");
    TfrmSettings &settings = dialog(3);
    bool openAfterHelp = false;

    const int result = RunModal(settings, [&] {
        c.ask(settings);
        // Read while the dialog is modal: asking for help must not close it.
        openAfterHelp = settings.isVisible();
        click("btnCancle");
    });

    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(result, QDialog::Rejected);
    if (c.helpFilePresent) {
        ASSERT_EQ(desktop.launches.size(), 1u);
        EXPECT_EQ(desktop.launches.front().target, QString::fromStdString(helpFile.string()));
        EXPECT_TRUE(desktop.messages.empty());
    } else {
        EXPECT_TRUE(desktop.launches.empty());
        ASSERT_EQ(desktop.messages.size(), 1u);
        const MessageBoxSpec &message = desktop.messages.front();
        EXPECT_EQ(message.text, QStringLiteral("对不起，该版本中帮助文件不可用：（"));
        EXPECT_EQ(message.caption, QStringLiteral("Brimtoller"));
        EXPECT_EQ(message.icon, QMessageBox::Warning);
        EXPECT_EQ(message.owner, &settings);
    }
    // Cancelling afterwards creates no settings file.
    EXPECT_FALSE(fs::exists(settingsFile));
}

void PressF1(QDialog &d)
{
    // Only the key going down: the release is not needed.
    QWidget *target = d.focusWidget() != nullptr ? d.focusWidget() : &d;
    QTest::keyPress(target, Qt::Key_F1);
}

void ClickHelp(QDialog &d)
{
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnHelpSettings")), Qt::LeftButton);
}

// Each way is tried with and without the help file.
const HelpCase helpCases[] = {
    { "F1WithHelpFile", true, PressF1 },
    { "F1WithoutHelpFile", false, PressF1 },
    { "ButtonWithHelpFile", true, ClickHelp },
    { "ButtonWithoutHelpFile", false, ClickHelp },
};

INSTANTIATE_TEST_SUITE_P(Ways, SettingsHelp, testing::ValuesIn(helpCases),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, OneF1KeystrokeAsksForHelpOnce)
{
    TfrmSettings &settings = dialog(3);
    RunModal(settings, [&] {
        // Pressed and released at the focused choice, from where an unhandled key travels up to the dialog.
        control<QRadioButton>("RadioButton6")->setFocus();
        // Exactly one message must follow: the key is handled once, not on both press and release,
        // and not a second time on its way up.
        TypeKey(&settings, Qt::Key_F1);
        click("btnCancle");
    });
    EXPECT_EQ(desktop.messages.size(), 1u);
}

} // namespace
