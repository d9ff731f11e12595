#pragma once

#include "Settings.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class Desktop;
class KeyPreview;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

/// The settings dialog: what happens to a file from an earlier run that the user adds, whether a
/// result keeps the source's whole tag, how many encoders run at once, whether a run's failures are
/// shown in boxes, whether only results that save enough are kept, and where results go. It opens
/// with the choices of `settings`; OK stores them in the settings file ("AddFiles" to "KeepTimes") and
/// refuses a result folder that does not exist or cannot be written; it changes nothing else.
class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    TfrmSettings(Desktop &desktop, std::filesystem::path settingsFile, Settings settings,
        QString programFolder, int osVersionNumber, QWidget *parent = nullptr);
    ~TfrmSettings() override;

    /// The settings it was opened with, with the dialog's choices as they are shown now.
    Settings settings() const;

    /// Asked at OK with the choices shown: a text when they would put some result over its own
    /// source (a result folder that mirrors the sources onto themselves); OK is then refused.
    void setTargetCheck(std::function<QString(const Settings &)> check) { m_targetCheck = std::move(check); }

    void btnOkClick();
    void btnHelpSettingsClick();

private:
    bool FormKey(QKeyEvent *event);
    /// False, after telling the user, when results are to go into a folder that cannot take them.
    bool resultFolderUsable();

    Desktop &m_desktop;
    std::filesystem::path m_settingsFile;
    Settings m_settings;
    QString m_programFolder;
    std::function<QString(const Settings &)> m_targetCheck;

    QLabel *Image1;
    QGroupBox *GroupBox2;
    QRadioButton *RadioButton4;
    QRadioButton *RadioButton5;
    QRadioButton *RadioButton6;
    QCheckBox *chkKeepTag;
    QLabel *lblJobs;
    QComboBox *cmbJobs;
    QCheckBox *chkQuietErrors;
    QCheckBox *chkSkipNotSmaller;
    QLabel *lblMinSaving;
    QSpinBox *spnMinSaving;
    QGroupBox *grpResultPlace;
    QRadioButton *rbBeside;
    QRadioButton *rbIntoFolder;
    QLineEdit *edtTargetFolder;
    QPushButton *btnTargetFolder;
    QRadioButton *rbReplace;
    QCheckBox *chkKeepTimes;
    QPushButton *btnOk;
    QPushButton *btnCancle;
    QPushButton *btnHelpSettings;
};
