#pragma once

#include <QDialog>
#include <QString>

#include <filesystem>
#include <memory>

class Desktop;
class KeyPreview;
class QLabel;
class QGroupBox;
class QPushButton;
class QRadioButton;

/// The settings dialog: what happens to a file from an earlier run that the user adds.
/// OK stores the choice as "AddFiles" in the settings file; the dialog itself changes nothing else.
class TfrmSettings : public QDialog
{
    Q_OBJECT
public:
    TfrmSettings(Desktop &desktop, std::filesystem::path settingsFile, int addFilesMode, QString programFolder,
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
    QPushButton *btnOk;
    QPushButton *btnCancle;
    QPushButton *btnHelpSettings;
};
