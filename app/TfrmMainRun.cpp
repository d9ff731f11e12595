// The run as the main window starts, stops and shows it.
#include "TfrmMain.h"

#include "BitratePresets.h"
#include "Desktop.h"
#include "EncoderJobs.h"
#include "FileListModel.h"
#include "FileListView.h"
#include "FormatHms.h"
#include "ResizeRun.h"
#include "TagTransfer.h"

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
    if (m_run->isRunning()) {
        // No new file starts while the question is open.
        m_run->setStartsHeld(true);
        const auto answer = m_desktop.showMessage({ this, QStringLiteral("确定要停止处理吗？"), m_state.ApplicationTitle,
                                                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                                                    QMessageBox::No });
        m_run->setStartsHeld(false);
        if (answer == QMessageBox::Yes && m_run->isRunning()) {
            PBarTotal->setValue(0);
            m_state.RunOutputBytes = 0;
            m_run->requestStop();
        }
        return;
    }
    if (ListView1->rowCount() == 0)
        return;

    ComboBox1Change(); // every row's estimate anew, before the run is marked as active
    m_state.RunOutputBytes = 0;
    const FileListModel &rows = *ListView1->rows();
    for (int i = 0; i < rows.rowCount(); ++i) {
        const FileRow &row = rows.row(i);
        if (row.checked && row.estimate.outcome == EstimateOutcome::Estimated)
            m_state.RunOutputBytes += row.estimate.size.encoderOutputBytes;
    }
    m_run->start();
    EnableControls(false);
    PrepareToolBar();
    if (CountChecked() > 0)
        Timer1->start();
}

void TfrmMain::EnableControls(bool enabled)
{
    const QString caption = enabled ? QStringLiteral("调整大小") : QStringLiteral("停止！");
    Button1->setText(caption);
    ToolButton5->setText(caption);
    for (QWidget *control : std::initializer_list<QWidget *> {
             Button2, Button3, Button4, TrackBar1, Label1, Label2, Label3, Label5, Label6, ComboBox1, ComboBox3,
             ComboBox4, ListView1, ToolButton1, ToolButton2, ToolButton3, ToolButton6 })
        control->setEnabled(enabled);
    for (QAction *item : { Exit1, Addfiles1, Removeselected2, Clearfilelist2, Settings1, Help1, About2 })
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
    setApplicationTitle(QString::number(totalPercent) + QStringLiteral("% - ") + fileName + QStringLiteral(" - Brimtoller"));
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
    Timer1->stop();
    m_state.ElapsedSeconds = 0;
    lblEstTime->setText(QStringLiteral("预计时间： 00:00:00"));
    lblElapTime->setText(QStringLiteral("逝去时间： 00:00:00"));
}

void TfrmMain::ShowFilesDone(int done, int checked)
{
    const QString text = QStringLiteral("文件完成：  ") + QString::number(done) + QStringLiteral(" /  ") + QString::number(checked);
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
    ++m_state.ElapsedSeconds;
    lblElapTime->setText(QStringLiteral("逝去时间：") + FormatHms(m_state.ElapsedSeconds));
}

void TfrmMain::ComboBox3Change()
{
    if (ComboBox3->currentIndex() == m_confirmedPriorityIndex)
        return;
    const auto answer = m_desktop.showMessage(
        { this,
          QStringLiteral("警告：更改该进行的优先级可能会导致                      \n"
                         "意外的结果包括系统的不稳定：（                       \n"
                         "确定要更改优先级？"),
          m_state.ApplicationTitle, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes });
    if (answer == QMessageBox::Yes)
        m_confirmedPriorityIndex = ComboBox3->currentIndex();
    else
        ComboBox3->setCurrentIndex(m_confirmedPriorityIndex); // raises no change event
}

void TfrmMain::setApplicationTitle(const QString &title)
{
    // The window's caption stays "Brimtoller"; the task's text carries the run's progress.
    m_state.ApplicationTitle = title;
    setWindowIconText(title);
}

int TfrmMain::rowCount() const { return ListView1->rowCount(); }

bool TfrmMain::isRowChecked(int row) const { return ListView1->isChecked(row); }

QString TfrmMain::rowSource(int row) const { return ListView1->text(row, FileListView::SourceColumn); }

void TfrmMain::uncheckRow(int row) { ListView1->setChecked(row, false); }

void TfrmMain::scrollList(int pixels)
{
    QScrollBar *bar = ListView1->verticalScrollBar();
    bar->setValue(bar->value() + pixels);
}

EncoderOptions TfrmMain::encoderOptions() const
{
    return EncoderOptions { PresetBitrate(ComboBox1->currentIndex()), TrackBar1->value(),
                            ChannelModeOfItem(ComboBox4->currentIndex()) };
}

std::int64_t TfrmMain::resultTagBytes(const std::filesystem::path &source) const
{
    return ResultTagBytes(source, m_state.KeepTag);
}

std::int64_t TfrmMain::expectedOutputBytes() const
{
    return m_state.RunOutputBytes;
}

QString TfrmMain::applicationTitle() const { return m_state.ApplicationTitle; }

int TfrmMain::checkedCount() const { return m_state.CheckedCount; }

int TfrmMain::elapsedSeconds() const { return m_state.ElapsedSeconds; }

RunChoices TfrmMain::runChoices() const
{
    return RunChoices { EncoderJobs(m_state.Jobs), m_state.KeepTag, PriorityOfItem(ComboBox3->currentIndex()) };
}

void TfrmMain::resetFileProgress() { PBar->setValue(0); }

void TfrmMain::notify(const RunNotice &notice)
{
    const QMessageBox::Icon icon = notice.icon == RunNotice::Icon::Information ? QMessageBox::Information
        : notice.icon == RunNotice::Icon::Warning                          ? QMessageBox::Warning
                                                                           : QMessageBox::Critical;
    m_desktop.showMessage({ notice.owned ? this : nullptr, notice.text, notice.caption, icon, QMessageBox::Ok,
                            QMessageBox::NoButton });
}

void TfrmMain::announceFinished()
{
    m_desktop.beep();
    if (isMinimized())
        m_desktop.alert(this);
}
