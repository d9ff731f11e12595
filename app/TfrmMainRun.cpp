// The run as the main window starts, stops and shows it.
#include "TfrmMain.h"

#include "BitratePresets.h"
#include "Desktop.h"
#include "EncoderJobs.h"
#include "EncoderOptions.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "FileNames.h"
#include "FormatHms.h"
#include "ResizeRun.h"
#include "ResultFolder.h"
#include "RunMessages.h"
#include "StoredRunSettings.h"

#include <QFileInfo>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

void TfrmMain::Button1Click()
{
    // During a run the same button stops it.
    if (m_run->isRunning()) {
        // No new file starts while the question is open.
        m_run->setStartsHeld(true);
        const auto answer
            = m_desktop.showMessage({ this, QStringLiteral("确定要停止处理吗？"), m_state.ApplicationTitle,
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No });
        // Released before the check: the run may have ended while the question was open, so it is
        // tested again.
        m_run->setStartsHeld(false);
        if (answer == QMessageBox::Yes && m_run->isRunning()) {
            PBarTotal->setValue(0);
            ClearProgress();
            // The progress shows zero at once; the run ends on its own and reports through
            // finished.
            m_run->requestStop();
        }
        return;
    }
    if (ListView1->rowCount() == 0)
        return;

    // Every row is estimated at the run's choices, from what its latest reading kept.
    const RowEstimateChoices choices = estimateChoices();
    ListView1->rows()->updateEstimates([&choices](FileRow &row) { ReestimateRow(row, choices); });
    // Targets are refreshed before the result folder check and before the items are copied, so the
    // run gets the current targets.
    updateTargets();
    const Settings &settings = m_state.settings;
    // Into an unusable result folder no run starts; the rows keep the estimates made above.
    if (settings.ResultPlace == Settings::IntoFolder && !ResultFolderUsable(settings.ResultFolder)) {
        showRunMessage(ResultFolderMessage(QString::fromStdString(settings.ResultFolder)),
            m_state.ApplicationTitle, QMessageBox::Warning);
        return;
    }
    // Each item's id is its row number; the list marks those rows for the run.
    std::vector<RunItem> items = runItems();
    std::vector<int> rows;
    rows.reserve(items.size());
    for (const RunItem &item : items)
        rows.push_back(item.id);
    ListView1->rows()->beginRun(rows);
    lblSummary->clear();
    lblSummary->setToolTip(QString());
    // Failures are gathered afresh for each run and listed at its end.
    m_failedFiles.clear();
    // The settings are read from the controls now, before they are disabled.
    m_run->start(std::move(items), runSettings());
    EnableControls(false);
    PrepareToolBar();
    // The timer drives the run's ticks and the elapsed time; it starts only with checked rows.
    if (CountChecked() > 0)
        Timer1->start();
}

std::vector<RunItem> TfrmMain::runItems() const
{
    std::vector<RunItem> items;
    const FileListModel *rows = ListView1->rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        const FileRow &row = rows->row(i);
        if (row.checked)
            items.push_back(
                RunItem { i, row.source, row.target, row.estimate.basis, row.estimate.resultTagBytes });
    }
    return items;
}

RunSettings TfrmMain::runSettings() const
{
    // The stored choices, with the window's own controls as they stand now.
    RunSettings settings = StoredRunSettings(m_state.settings);
    settings.bitrate = PresetBitrate(ComboBox1->currentIndex());
    settings.quality = TrackBar1->value();
    settings.channelMode = ChannelModeOfItem(ComboBox4->currentIndex());
    settings.niceValue = NiceValue(PriorityOfItem(ComboBox3->currentIndex()));
    // The worker count comes from the stored Jobs setting, not from a control.
    settings.jobs = EncoderJobs(m_state.settings.Jobs);
    return settings;
}

void TfrmMain::connectRun()
{
    // A file that starts shows as encoding at 0 percent.
    connect(m_run.get(), &ResizeRun::fileStarted, this, [this](int id) { showEncoding(id, 0); });
    connect(m_run.get(), &ResizeRun::progress, this, [this](const RunProgressReport &report) {
        showEncoding(report.id, report.filePercent);
        ShowProgress(report.filePercent, report.totalPercent, QFileInfo(rowSource(report.id)).fileName(),
            report.estimatedSeconds);
        // The task bar takes a fraction: 45 percent becomes 0.45.
        m_desktop.showTaskProgress(report.totalPercent / 100.0);
    });
    connect(m_run.get(), &ResizeRun::fileFinished, this, &TfrmMain::fileFinished);
    connect(m_run.get(), &ResizeRun::stopFailed, this, [this] {
        m_desktop.showMessage({ nullptr, QStringLiteral("停止处理时发生15次错误，请以后重试：）"),
            QStringLiteral("错误 "), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton });
    });
    connect(m_run.get(), &ResizeRun::finished, this, &TfrmMain::runFinished);
}

namespace {

// The failures that QuietErrors keeps out of message boxes: each concerns one file and the run goes
// on after it. A lack of room and an encoder that cannot start end the run, and are always told.
bool Quietable(FileOutcome::Kind kind)
{
    using Kind = FileOutcome::Kind;
    // Every kind not listed, including the skips, Stopped and EncoderNotStarted, returns false.
    switch (kind) {
    case Kind::SourceMissing:
    case Kind::SourceUnreadable:
    case Kind::NoStream:
    case Kind::EncoderFailed:
    case Kind::TooShort:
    case Kind::NotWritable:
    case Kind::ResultNameTooLong:
    case Kind::TagNotWritten:
    case Kind::TargetCollision:
    case Kind::TargetIsSource:
    case Kind::ResultFolderMissing:
    case Kind::NotReplaced:
        return true;
    default:
        return false;
    }
}

} // namespace

void TfrmMain::fileFinished(const FileOutcome &outcome)
{
    using Kind = FileOutcome::Kind;
    const int row = outcome.id;
    // Every outcome, even a stop, ends the row's status first, so the row shows it.
    ListView1->rows()->setStatus(row, RowStatus { RowStatus::Phase::Ended, 0, outcome });
    const QString message
        = OutcomeMessage(outcome, rowSource(row), ListView1->text(row, FileListView::TargetColumn));
    switch (outcome.kind) {
    // A stopped file adds nothing more: no message, no failure and no change to its check.
    case Kind::Stopped:
        return;
    // Skipped files are unchecked silently and not counted as failures.
    case Kind::SkippedNotSmaller:
    case Kind::SkippedTooLittleSaving:
    case Kind::SkippedExists:
        ListView1->setChecked(row, false);
        return;
    default:
        break;
    }
    // Only kinds with a reason count as failures for the list at the run's end.
    if (const QString reason = FailureReason(outcome.kind); !reason.isEmpty())
        m_failedFiles.push_back({ QFileInfo(rowSource(row)).fileName(), reason });
    // Unattended, a file's failure stays in its status, and the run's end lists them all.
    const bool quiet = m_state.settings.QuietErrors && Quietable(outcome.kind);
    if (!quiet) {
        // A tag that could not be written, or an encoder that would not start, shows as an error;
        // the other messages are warnings.
        if (outcome.kind == Kind::TagNotWritten || outcome.kind == Kind::EncoderNotStarted)
            showRunMessage(message, QStringLiteral("错误 "), QMessageBox::Critical);
        else if (!message.isEmpty())
            showRunMessage(message, m_state.ApplicationTitle, QMessageBox::Warning);
    }
    if (outcome.done()) {
        ShowFilesDone(m_run->state().FilesDone, m_state.CheckedCount);
        PBar->setValue(0);
        // After more than ten files, each further finished file scrolls the list down by ten
        // scroll bar steps.
        if (m_run->state().FilesDone > 10) {
            QScrollBar *bar = ListView1->verticalScrollBar();
            bar->setValue(bar->value() + 10);
        }
    }
    // A file that is done, or that cannot be resized at all, is unchecked; one that failed on the
    // way stays checked for another try.
    if (outcome.done() || outcome.kind == Kind::SourceMissing || outcome.kind == Kind::SourceUnreadable
        || outcome.kind == Kind::NoStream)
        ListView1->setChecked(row, false);
}

void TfrmMain::runFinished(const RunSummary &summary)
{
    // Off the task bar before any box of the end shows.
    m_desktop.showTaskProgress(std::nullopt);
    // Asked first: a box of the end would take the focus.
    const bool lookingElsewhere = !isActiveWindow();
    const QString summaryText = RunSummaryText(summary);
    lblSummary->setText(summaryText);
    lblSummary->setToolTip(summaryText);
    // A notification only when the user is not looking at the window.
    if (lookingElsewhere)
        m_desktop.notify(QStringLiteral("Brimtoller"), summaryText);

    if (summary.ending == RunSummary::Ending::Completed) {
        // The failures are listed only in quiet mode, since otherwise each was already shown.
        const bool listFailures = m_state.settings.QuietErrors && !m_failedFiles.empty();
        if (summary.done > 0) {
            m_desktop.beep();
            if (isMinimized())
                m_desktop.alert(this);
        } else if (!listFailures) {
            // Nothing resized and no failures to list: a plain notice instead.
            showRunMessage(
                QStringLiteral("未作调整：（"), QStringLiteral("Brimtoller"), QMessageBox::Information);
        }
        if (listFailures)
            showRunMessage(FailedFilesMessage(m_failedFiles), m_state.ApplicationTitle, QMessageBox::Warning);
    } else {
        // The files the run did not reach were stopped with it.
        ListView1->rows()->stopWaitingRows();
        if (summary.ending == RunSummary::Ending::Stopped)
            ClearProgress();
    }
    // Cleared here as well as at the start, then the controls come back.
    m_failedFiles.clear();
    WorkerTerminate();
}

void TfrmMain::showRunMessage(const QString &text, const QString &caption, QMessageBox::Icon icon)
{
    m_desktop.showMessage({ this, text, caption, icon, QMessageBox::Ok, QMessageBox::NoButton });
}

void TfrmMain::EnableControls(bool enabled)
{
    // The button reads as start or stop by the run's state.
    const QString caption = enabled ? QStringLiteral("调整大小") : QStringLiteral("停止！");
    Button1->setText(caption);
    ToolButton5->setText(caption);
    // The list is disabled too, so its rows keep their numbers during a run.
    for (QWidget *control : std::initializer_list<QWidget *> { Button2, Button3, Button4, TrackBar1, Label1,
             Label2, Label3, Label5, Label6, ComboBox1, ComboBox3, ComboBox4, ListView1, ToolButton1,
             ToolButton2, ToolButton3, ToolButton6 })
        control->setEnabled(enabled);
    for (QAction *item :
        { Exit1, Addfiles1, AddFolder1, Removeselected2, Clearfilelist2, Settings1, Help1, About2 })
        item->setEnabled(enabled);
    updateFitSize();
}

void TfrmMain::ShowProgress(int filePercent, int totalPercent, const QString &fileName, int estimatedSeconds)
{
    PBar->setValue(filePercent);
    PBarTotal->setValue(totalPercent);
    lblTotalDone->setText(QString::number(totalPercent) + QLatin1Char('%'));
    StatusPanels[3]->setText(QStringLiteral("完成：") + QString::number(filePercent) + QLatin1Char('%'));
    lblFileDone->setText(QString::number(filePercent) + QLatin1Char('%'));
    StatusPanels[4]->setText(QStringLiteral("文件：") + fileName);
    setApplicationTitle(
        QString::number(totalPercent) + QStringLiteral("% - ") + fileName + QStringLiteral(" - Brimtoller"));
    lblEstTime->setText(QStringLiteral("预计时间：") + FormatHms(estimatedSeconds));
}

void TfrmMain::ClearProgress()
{
    PBar->setValue(0);
    PBarTotal->setValue(0);
    lblTotalDone->setText(QStringLiteral("0%"));
    StatusPanels[3]->setText(QStringLiteral("完成： 0%"));
    lblFileDone->setText(QStringLiteral("0%"));
    StatusPanels[4]->setText(QStringLiteral("文件：无  "));
    // The timer stops and the elapsed count starts again from zero.
    Timer1->stop();
    m_state.ElapsedSeconds = 0;
    lblEstTime->setText(QStringLiteral("预计时间： 00:00:00"));
    lblElapTime->setText(QStringLiteral("逝去时间： 00:00:00"));
}

void TfrmMain::ShowFilesDone(int done, int checked)
{
    const QString text = QStringLiteral("文件完成：  ") + QString::number(done) + QStringLiteral(" /  ")
        + QString::number(checked);
    lblDone->setText(text);
    StatusPanels[2]->setText(text);
}

void TfrmMain::WorkerTerminate()
{
    EnableControls(true);
    PrepareToolBar();
    PBar->setValue(0);
    PBarTotal->setValue(0);
    StatusPanels[3]->setText(QStringLiteral("完成： 0%"));
    StatusPanels[4]->setText(QStringLiteral("文件：无  "));
    lblFileDone->setText(QStringLiteral("0%"));
    lblTotalDone->setText(QStringLiteral("0%"));
    setApplicationTitle(QStringLiteral("Brimtoller"));
    Timer1->stop();
    m_state.ElapsedSeconds = 0;
    lblEstTime->setText(QStringLiteral("预计时间： 00:00:00     "));
    lblElapTime->setText(QStringLiteral("逝去时间： 00:00:00   "));
}

void TfrmMain::Timer1Timer()
{
    // ElapsedSeconds counts the timer's events, one per call.
    m_run->tick();
    ++m_state.ElapsedSeconds;
    lblElapTime->setText(QStringLiteral("逝去时间：") + FormatHms(m_state.ElapsedSeconds));
}

void TfrmMain::ComboBox3Change()
{
    // Returning to the confirmed choice asks nothing, so putting it back below never asks again.
    if (ComboBox3->currentIndex() == m_confirmedPriorityIndex)
        return;
    const auto answer = m_desktop.showMessage({ this,
        QStringLiteral("警告：更改该进行的优先级可能会导致                      \n"
                       "意外的结果包括系统的不稳定：（                       \n"
                       "确定要更改优先级？"),
        m_state.ApplicationTitle, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
        QMessageBox::Yes });
    if (answer == QMessageBox::Yes)
        m_confirmedPriorityIndex = ComboBox3->currentIndex();
    else
        ComboBox3->setCurrentIndex(m_confirmedPriorityIndex); // raises no change event
}

void TfrmMain::setApplicationTitle(const QString &title)
{
    // The window's caption stays "Brimtoller"; the task's text carries the run's progress.
    m_state.ApplicationTitle = title;
    // Goes to the window's icon text, leaving the caption as it is.
    setWindowIconText(title);
}

void TfrmMain::setDiskFree(
    std::function<std::optional<std::uint64_t>(const std::filesystem::path &)> diskFree)
{
    // The window keeps one copy, and the run gets the other.
    m_diskFree = diskFree;
    m_run->setDiskFree(std::move(diskFree));
}

void TfrmMain::showEncoding(int row, int percent)
{
    // Reports for rows outside the list are ignored.
    if (row < 0 || row >= ListView1->rowCount())
        return;
    const RowStatus::Phase phase = ListView1->rows()->row(row).status.phase;
    // A report may name a file that has just ended; its outcome stays.
    if (phase == RowStatus::Phase::Waiting || phase == RowStatus::Phase::Encoding)
        ListView1->rows()->setStatus(row, RowStatus { RowStatus::Phase::Encoding, percent, std::nullopt });
}

QString TfrmMain::rowSource(int row) const
{
    // A row's source is read from the list's source column.
    return ListView1->text(row, FileListView::SourceColumn);
}
