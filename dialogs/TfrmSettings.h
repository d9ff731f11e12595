#pragma once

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

/// The choices the settings dialog shows, as the settings file holds them.
struct SettingsChoices
{
    int addFilesMode = 3;  // 1 never, 2 always, 3 ask
    bool keepTag = false;  // the result keeps the source's whole tag
    int jobs = 0;          // encoders at once: 0 automatic, 1 to 16
};

/// The settings dialog: what happens to a file from an earlier run that the user adds, whether a
/// result keeps the source's whole tag, and how many encoders run at once. OK stores the choices as
/// "AddFiles", "KeepTag" and "Jobs" in the settings file; the dialog itself changes nothing else.
class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    TfrmSettings(Desktop &desktop, std::filesystem::path settingsFile, SettingsChoices choices, QString programFolder,
                 int osVersionNumber, QWidget *parent = nullptr);
    ~TfrmSettings() override;

    void btnOkClick();
    void btnHelpSettingsClick();

private:
    bool FormKey(QKeyEvent *event);

    Desktop &m_desktop;
    std::filesystem::path m_settingsFile;
    QString m_programFolder;

    QLabel *Image1;
    QGroupBox *GroupBox2;
    QRadioButton *RadioButton4;
    QRadioButton *RadioButton5;
    QRadioButton *RadioButton6;
    QCheckBox *chkKeepTag;
    QLabel *lblJobs;
    QComboBox *cmbJobs;
    QPushButton *btnOk;
    QPushButton *btnCancle;
    QPushButton *btnHelpSettings;
};
