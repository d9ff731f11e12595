#pragma once

#include "Settings.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>

class Desktop;
class KeyPreview;
class QCheckBox;
class QComboBox;
class QLabel;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

/// The settings dialog: what happens to a file from an earlier run that the user adds, whether a
/// result keeps the source's whole tag, how many encoders run at once, whether a run's failures are
/// shown in boxes, and whether only results that save enough are kept. It opens with the choices of
/// `settings`; OK stores them as "AddFiles", "KeepTag", "Jobs", "QuietErrors", "SkipNotSmaller" and
/// "MinSaving" in the settings file; the dialog itself changes nothing else.
class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    TfrmSettings(Desktop &desktop, std::filesystem::path settingsFile, Settings settings,
        QString programFolder, int osVersionNumber, QWidget *parent = nullptr);
    ~TfrmSettings() override;

    /// The settings it was opened with, with the dialog's choices as they are shown now.
    Settings settings() const;

    void btnOkClick();
    void btnHelpSettingsClick();

private:
    bool FormKey(QKeyEvent *event);

    Desktop &m_desktop;
    std::filesystem::path m_settingsFile;
    Settings m_settings;
    QString m_programFolder;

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
    QPushButton *btnOk;
    QPushButton *btnCancle;
    QPushButton *btnHelpSettings;
};
