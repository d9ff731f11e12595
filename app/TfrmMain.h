#pragma once

#include "AppEnvironment.h"
#include "AppState.h"
#include "FileRow.h"
#include "PresetFit.h"
#include "RowEstimate.h"
#include "RunData.h"
#include "RunMessages.h"

#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class AddProgress;
class AnchorPanel;
class Desktop;
class FileListView;
class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSlider;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class ResizeRun;

/// The main window: the file list, the encoder's settings, the run's progress, its menus, tool bar
/// and keys. Message boxes, the file dialog and the shell go through `desktop`.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(AppEnvironment environment, Desktop &desktop, QWidget *parent = nullptr);
    ~TfrmMain() override;

    /// False when the encoder was missing at start: the program then ends without showing the window.
    bool encoderFound() const { return !m_environment.encoder.empty(); }
    AppState &state() { return m_state; }
    const AppEnvironment &environment() const { return m_environment; }
    int OsVersionNumber() const { return m_osVersionNumber; }
    int ConfirmedPriorityIndex() const { return m_confirmedPriorityIndex; }
    int toolBarBuilds() const { return m_toolBarBuilds; }

    // Start-up and shut-down.
    void Exit1Click();

    // Adding files and the rows.
    void Button2Click();
    /// Adds the files the add-files dialog chose. A name the dialog showed but cannot hand back (one
    /// that is not UTF-8 comes back with U+FFFD and does not exist) is refused with a message.
    void AddSelectedFiles(const QStringList &paths);
    /// Adds files and folders as a drop on the list does: a file as it is, with its result beside
    /// it; a folder with every MP3 file inside it and its subfolders. Then the counts, the list
    /// commands and the settings follow as after the add-files dialog; the dialog's folder stays.
    void AddDroppedPaths(const std::vector<std::filesystem::path> &paths);
    /// Files and folders dropped on the list; ignored during a run.
    void ListView1DragDrop(const std::vector<std::filesystem::path> &paths);
    /// How long adding may take before a progress dialog with a cancel button shows.
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    void ComboBox1Change();
    int CountChecked();
    void Removefile1Click();
    void Button4Click();
    void Checkall1Click();
    void Uncheckall1Click();
    void ListView1Click();

    // Settings, help and About.
    /// Reads the settings file into the state and the window's controls.
    void LoadSettings();
    /// The settings as the window holds them now: the state's, with the controls' choices and the
    /// folder of the latest add-files dialog.
    Settings currentSettings() const;
    /// Writes the window's group of settings; false, after telling the user, when the settings file
    /// could not be written.
    bool SaveSettings();
    void Settings1Click();
    /// Selects the highest preset whose results for the checked rows fit in a size the user gives.
    void FitSize1Click();
    /// The checked rows' estimates at every preset, from what each row keeps; `unestimated` counts
    /// the checked rows without an estimate.
    PresetTotals checkedRowTotals(int &unestimated) const;
    void Help1Click();
    void About2Click();

    // Keys and layout.
    bool FormKeyUp(QKeyEvent *event);
    bool ListView1KeyUp(QKeyEvent *event);
    void FormResize();
    void PrepareToolBar();

    // The run and how the window shows it.
    void Button1Click();
    void EnableControls(bool enabled);
    void ShowProgress(int filePercent, int totalPercent, const QString &fileName, int estimatedSeconds);
    void ClearProgress();
    void ShowFilesDone(int done, int checked);
    void WorkerTerminate();
    void Timer1Timer();
    void ComboBox3Change();
    void setApplicationTitle(const QString &title);
    /// The run over the checked rows; it lives as long as the window.
    ResizeRun &run() { return *m_run; }
    /// Where the window and its runs learn a folder's free space; tests give their own.
    void setDiskFree(std::function<std::optional<std::uint64_t>(const std::filesystem::path &)> diskFree);
    /// What a run started now would be given: the checked rows, and the window's choices.
    std::vector<RunItem> runItems() const;
    RunSettings runSettings() const;

    /// What a row's estimate needs right now: the selected preset's bitrate, the tag the transfer will
    /// write, and whether the encoder mixes down to mono.
    RowEstimateChoices estimateChoices() const;
    /// Gives lblDone the link colour of the window's current palette.
    void showDoneInLinkColour();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildControls();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void setListCommandsEnabled(bool enabled);
    void updateFitSize();
    void addRows(const std::vector<std::filesystem::path> &fullPaths, AddProgress &progress,
        std::vector<FileRow> &pending);
    void flushRows(std::vector<FileRow> &pending);
    void afterAdding();
    bool runInProgress() const;
    void showCountTexts(const QString &totalPrefix);
    /// Every row's target where the results are to go now: beside its source, below the result
    /// folder at its place under the checked rows' common folder, or in place of its source.
    void updateTargets();
    /// A text naming the result folder when `chosen` would put a checked row's result over the row's
    /// own source; empty otherwise.
    QString targetsOverSources(const Settings &chosen) const;
    QString rowSource(int row) const;
    void connectRun();
    void fileFinished(const FileOutcome &outcome);
    void runFinished(const RunSummary &summary);
    void showRunMessage(const QString &text, const QString &caption, QMessageBox::Icon icon);
    void showEncoding(int row, int percent);

    AppEnvironment m_environment;
    Desktop &m_desktop;
    AppState m_state;
    std::unique_ptr<ResizeRun> m_run;
    int m_osVersionNumber = 0;
    int m_confirmedPriorityIndex = 1;
    int m_toolBarBuilds = 0;
    bool m_adding = false; // files are being added; a second add waits for none
    int m_progressDelay = 1000; // milliseconds
    int m_targetsPlace = Settings::Beside; // where the rows' targets were last put
    std::function<std::optional<std::uint64_t>(const std::filesystem::path &)> m_diskFree;
    QStringList m_dialogFiles; // what it returned last in this run of the program
    std::vector<QIcon> m_toolBarIcons; // built once, at the first PrepareToolBar
    std::vector<FailedFile> m_failedFiles; // of the current run, for the one list of them at its end

public:
    // Controls, under the names the rest of the program and the tests know them by.
    AnchorPanel *TabControl1;
    FileListView *ListView1;
    QComboBox *ComboBox1;
    QSlider *TrackBar1;
    QComboBox *ComboBox4;
    QComboBox *ComboBox3;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button4;
    QProgressBar *PBarTotal;
    QProgressBar *PBar;
    QLabel *lblTotalDone;
    QLabel *lblFileDone;
    QLabel *lblEstTime;
    QLabel *lblElapTime;
    QLabel *lblDone = nullptr;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QTimer *Timer1;
    QStatusBar *StatusBar1;
    QLabel *StatusPanels[5];
    QLabel *lblSummary; // the latest run's summary, right of the five panels

    QMenuBar *MenuBar1;
    QMenu *File1;
    QAction *Addfiles1;
    QAction *Removeselected2;
    QAction *Clearfilelist2;
    QAction *Exit1;
    QMenu *Setiings1;
    QAction *Settings1;
    QAction *FitSize1;
    QMenu *About1;
    QAction *Help1;
    QAction *About2;
    QMenu *PopupMenu1;
    QAction *Removefile1;
    QAction *Checkall1;
    QAction *Uncheckall1;

    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *ToolButton2;
    QToolButton *ToolButton3;
    QToolButton *ToolButton5;
    QToolButton *ToolButton6;
};
