/*
 * Shows the settings file's values in a fixed-size dialog and, on OK, writes what the controls
 * show back to that file. Two groups of controls follow a switch: the minimum saving follows the
 * skip box, and the folder field and its browse button follow the into-folder choice. OK first
 * checks a chosen result folder; when the check fails it warns and keeps the dialog open.
 * settings() builds the shown values on top of the settings passed in, so fields without a control
 * keep their values. Escape rejects, and F1 or the help button opens the help page.
 */
#include "TfrmSettings.h"

#include "Desktop.h"
#include "HelpFile.h"
#include "IniFile.h"
#include "KeyPreview.h"
#include "PictureSet.h"
#include "ProgramFont.h"
#include "ResultFolder.h"
#include "SettingsWriteFailure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

// The settings come in by value. m_settings only seeds the controls and supplies the fields that
// have no control.
TfrmSettings::TfrmSettings(Desktop &desktop, std::filesystem::path settingsFile, Settings settings,
    QString programFolder, int osVersionNumber, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
    , m_settingsFile(std::move(settingsFile))
    , m_settings(std::move(settings))
    , m_programFolder(std::move(programFolder))
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("设置"));
    ApplyProgramFont(this);
    setFixedSize(400, 490);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 48, 48);
    Image1->setPixmap(QIcon(PictureResource(osVersionNumber, "icon5", "icon15")).pixmap(48, 48));

    GroupBox2 = new QGroupBox(QStringLiteral("添加已调整大小的文件"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(96, 16, 185, 105);
    // The radios are children of the group box, which makes the three of them exclusive.
    const auto makeRadio = [this](const char *name, const char *caption, int top) {
        auto *radio = new QRadioButton(QString::fromUtf8(caption), GroupBox2);
        radio->setObjectName(QLatin1String(name));
        radio->setGeometry(16, top, 113, 17);
        return radio;
    };
    RadioButton4 = makeRadio("RadioButton4", "从不", 24);
    RadioButton5 = makeRadio("RadioButton5", "总是", 48);
    RadioButton6 = makeRadio("RadioButton6", "询问", 72);
    // 0 and 1 both mean "never"; anything unknown falls back to asking.
    if (m_settings.AddFilesMode == 0 || m_settings.AddFilesMode == 1)
        RadioButton4->setChecked(true);
    else if (m_settings.AddFilesMode == 2)
        RadioButton5->setChecked(true);
    else
        RadioButton6->setChecked(true);

    chkKeepTag = new QCheckBox(QStringLiteral("保留完整标签（封面、歌词等）(&K)"), this);
    chkKeepTag->setObjectName(QStringLiteral("chkKeepTag"));
    chkKeepTag->setGeometry(16, 134, 368, 20);
    chkKeepTag->setChecked(m_settings.KeepTag);

    lblJobs = new QLabel(QStringLiteral("同时编码的文件数："), this);
    lblJobs->setObjectName(QStringLiteral("lblJobs"));
    lblJobs->setGeometry(16, 166, 120, 22);
    cmbJobs = new QComboBox(this);
    cmbJobs->setObjectName(QStringLiteral("cmbJobs"));
    cmbJobs->addItem(QStringLiteral("自动"));
    // An item's index equals the stored Jobs value: index 0 is the automatic entry, and index n
    // reads n, up to MaxJobs.
    for (int jobs = 1; jobs <= Settings::MaxJobs; ++jobs)
        cmbJobs->addItem(QString::number(jobs));
    cmbJobs->setGeometry(136, 166, 80, 22);
    // JobsSetting gives the index for the stored value, and settings() stores the index back as
    // Jobs.
    cmbJobs->setCurrentIndex(JobsSetting(m_settings.Jobs));
    lblJobs->setBuddy(cmbJobs);

    chkQuietErrors = new QCheckBox(QStringLiteral("运行中遇到错误时不弹出提示，在状态列中显示(&Q)"), this);
    chkQuietErrors->setObjectName(QStringLiteral("chkQuietErrors"));
    chkQuietErrors->setGeometry(16, 198, 368, 20);
    chkQuietErrors->setChecked(m_settings.QuietErrors);

    chkSkipNotSmaller = new QCheckBox(QStringLiteral("跳过不会变小的文件(&S)"), this);
    chkSkipNotSmaller->setObjectName(QStringLiteral("chkSkipNotSmaller"));
    chkSkipNotSmaller->setGeometry(16, 226, 368, 20);
    chkSkipNotSmaller->setChecked(m_settings.SkipNotSmaller);
    lblMinSaving = new QLabel(QStringLiteral("至少节省(&M)："), this);
    lblMinSaving->setObjectName(QStringLiteral("lblMinSaving"));
    lblMinSaving->setGeometry(36, 252, 100, 22);
    spnMinSaving = new QSpinBox(this);
    spnMinSaving->setObjectName(QStringLiteral("spnMinSaving"));
    spnMinSaving->setRange(0, Settings::MaxMinSaving);
    spnMinSaving->setSuffix(QStringLiteral(" %"));
    spnMinSaving->setGeometry(136, 252, 80, 22);
    // The value is set after setRange, so a stored value beyond 0..MaxMinSaving is clamped by the
    // spin box.
    spnMinSaving->setValue(m_settings.MinSaving);
    lblMinSaving->setBuddy(spnMinSaving);
    // The saving asked for only counts while files that would not shrink are skipped.
    const auto followSkip = [this] {
        lblMinSaving->setEnabled(chkSkipNotSmaller->isChecked());
        spnMinSaving->setEnabled(chkSkipNotSmaller->isChecked());
    };
    connect(chkSkipNotSmaller, &QCheckBox::toggled, this, followSkip);
    // Called once here so the starting state matches the box before any toggle.
    followSkip();

    grpResultPlace = new QGroupBox(QStringLiteral("结果位置"), this);
    grpResultPlace->setObjectName(QStringLiteral("grpResultPlace"));
    grpResultPlace->setGeometry(16, 284, 368, 128);
    const auto makePlace = [this](const char *name, const char *caption, int top) {
        auto *radio = new QRadioButton(QString::fromUtf8(caption), grpResultPlace);
        radio->setObjectName(QLatin1String(name));
        radio->setGeometry(12, top, 344, 20);
        return radio;
    };
    rbBeside = makePlace("rbBeside", "保存在原文件旁（*.lite.mp3）(&B)", 22);
    rbIntoFolder = makePlace("rbIntoFolder", "保存到文件夹，保持原目录结构(&I)：", 46);
    // The stored folder is read as UTF-8 text, and settings() writes it back the same way.
    edtTargetFolder = new QLineEdit(QString::fromStdString(m_settings.ResultFolder), grpResultPlace);
    edtTargetFolder->setObjectName(QStringLiteral("edtTargetFolder"));
    edtTargetFolder->setGeometry(32, 70, 232, 24);
    btnTargetFolder = new QPushButton(QStringLiteral("浏览(&W)..."), grpResultPlace);
    btnTargetFolder->setObjectName(QStringLiteral("btnTargetFolder"));
    btnTargetFolder->setGeometry(272, 70, 84, 24);
    rbReplace = makePlace("rbReplace", "替换原文件（原文件移到回收站）(&R)", 100);
    // Any value other than IntoFolder or Replace shows as beside the sources.
    switch (m_settings.ResultPlace) {
    case Settings::IntoFolder:
        rbIntoFolder->setChecked(true);
        break;
    case Settings::Replace:
        rbReplace->setChecked(true);
        break;
    default:
        rbBeside->setChecked(true);
        break;
    }
    // The folder field only counts for results written into a folder.
    const auto followPlace = [this] {
        edtTargetFolder->setEnabled(rbIntoFolder->isChecked());
        btnTargetFolder->setEnabled(rbIntoFolder->isChecked());
    };
    // Only the into-folder radio is watched, because it also emits toggled when another radio
    // takes the check from it.
    connect(rbIntoFolder, &QRadioButton::toggled, this, followPlace);
    followPlace();
    connect(btnTargetFolder, &QPushButton::clicked, this, [this] {
        // The dialog starts in the typed folder; a cancel gives empty text and leaves the field as
        // it was.
        const QString chosen = m_desktop.chooseFolder(this, edtTargetFolder->text());
        if (!chosen.isEmpty())
            edtTargetFolder->setText(chosen);
    });

    chkKeepTimes = new QCheckBox(QStringLiteral("结果保留原文件的修改时间(&T)"), this);
    chkKeepTimes->setObjectName(QStringLiteral("chkKeepTimes"));
    chkKeepTimes->setGeometry(16, 420, 368, 20);
    chkKeepTimes->setChecked(m_settings.KeepTimes);

    const auto makeButton = [this](const char *name, const char *caption, int left) {
        auto *button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 452, 75, 25);
        return button;
    };
    btnOk = makeButton("btnOk", "确定(&O)", 144);
    btnCancle = makeButton("btnCancle", "取消(&C)", 224);
    btnHelpSettings = makeButton("btnHelpSettings", "帮助(&H)", 304);
    btnOk->setDefault(true);
    // A rejected folder keeps the dialog open. Otherwise the file is written and the dialog is
    // accepted, even after a write-failure box.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (!resultFolderUsable())
            return;
        btnOkClick();
        accept();
    });
    connect(btnCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelpSettings, &QPushButton::clicked, this, [this] { btnHelpSettingsClick(); });

    // The preview is owned by the dialog, and FormKey decides which keys it takes.
    new KeyPreview(this, [this](QKeyEvent *event) { return FormKey(event); });
}

TfrmSettings::~TfrmSettings() = default;

Settings TfrmSettings::settings() const
{
    // Starts from the stored copy, so fields without a control pass through unchanged.
    Settings shown = m_settings;
    // Each radio then overrides this value, so a stored 0 comes back as 1; both values mean never.
    shown.AddFilesMode = 0; // no choice selected
    if (RadioButton4->isChecked())
        shown.AddFilesMode = 1;
    else if (RadioButton5->isChecked())
        shown.AddFilesMode = 2;
    else if (RadioButton6->isChecked())
        shown.AddFilesMode = 3;
    shown.KeepTag = chkKeepTag->isChecked();
    shown.Jobs = cmbJobs->currentIndex();
    shown.QuietErrors = chkQuietErrors->isChecked();
    shown.SkipNotSmaller = chkSkipNotSmaller->isChecked();
    shown.MinSaving = spnMinSaving->value();
    shown.ResultPlace = rbIntoFolder->isChecked() ? Settings::IntoFolder
        : rbReplace->isChecked()                  ? Settings::Replace
                                                  : Settings::Beside;
    shown.ResultFolder = edtTargetFolder->text().toStdString();
    shown.KeepTimes = chkKeepTimes->isChecked();
    return shown;
}

// Returns true at once unless results go into a folder. Otherwise an empty or unusable folder gets
// ResultFolderMessage as its problem. Only a folder that passes goes on to m_targetCheck, when one
// is set, together with the whole shown settings. Any non-empty problem text becomes a warning,
// and the result is false.
bool TfrmSettings::resultFolderUsable()
{
    if (!rbIntoFolder->isChecked())
        return true;
    const QString folder = edtTargetFolder->text();
    QString problem;
    // The path is encoded with QFile::encodeName for the file-system test, while settings() stores
    // the field's UTF-8 text.
    if (folder.isEmpty() || !ResultFolderUsable(QFile::encodeName(folder).toStdString()))
        problem = ResultFolderMessage(folder);
    else if (m_targetCheck)
        problem = m_targetCheck(settings());
    if (problem.isEmpty())
        return true;
    // The warning carries the dialog's own caption rather than the program's.
    m_desktop.showMessage({ this, problem, QStringLiteral("设置"), QMessageBox::Warning, QMessageBox::Ok,
        QMessageBox::NoButton });
    return false;
}

// Writes settings() through WriteDialogSettings to a fresh IniFile on the settings path; a false
// result shows the failure box naming that path.
void TfrmSettings::btnOkClick()
{
    IniFile file(m_settingsFile);
    if (!WriteDialogSettings(file, settings()))
        ShowSettingsWriteFailure(m_desktop, this, QString::fromStdString(m_settingsFile.string()));
}

void TfrmSettings::btnHelpSettingsClick()
{
    OpenHelpFile(this, m_desktop, m_programFolder);
}

// Escape and F1 presses are consumed; releases and every other key pass on to the focused control.
bool TfrmSettings::FormKey(QKeyEvent *event)
{
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (event->type() == QEvent::KeyPress && event->key() == Qt::Key_F1) {
        btnHelpSettingsClick();
        return true;
    }
    return false;
}
