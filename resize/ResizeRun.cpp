#include "ResizeRun.h"

#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "BitratePresets.h"
#include "EncoderArguments.h"
#include "FileNames.h"
#include "RunProgress.h"
#include "RunView.h"
#include "TagTransfer.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

std::int64_t SizeOnDisk(const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

ResizeRun::ResizeRun(RunView &view, RunState &state, std::filesystem::path encoder, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_state(state)
    , m_encoder(std::move(encoder))
{
    m_pollTimer.setInterval(PollMilliseconds);
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &ResizeRun::poll);
    connect(&m_process, &EncoderProcess::started, this, &ResizeRun::onStarted);
    connect(&m_process, &EncoderProcess::startFailed, this, &ResizeRun::reportStartFailure);
    connect(&m_process, &EncoderProcess::finished, this, &ResizeRun::onFinished);
    connect(&m_process, &EncoderProcess::stopped, this, [this] { finish(false); });
    connect(&m_process, &EncoderProcess::stopTimedOut, this, &ResizeRun::onStopTimedOut);
}

ResizeRun::~ResizeRun() = default;

void ResizeRun::begin()
{
    m_state.FilesDone = 0;
    m_state.BytesWritten = 0.0f;
    m_row = 0;
    m_phase = Phase::Idle;
    QTimer::singleShot(0, this, &ResizeRun::nextRow);
}

void ResizeRun::stopNow()
{
    m_pollTimer.stop();
    m_phase = Phase::Ended;
    m_process.terminate();
}

void ResizeRun::nextRow()
{
    if (m_phase == Phase::Ended)
        return;
    // The number of rows is read again before every row.
    while (m_row < m_view.rowCount()) {
        if (!m_view.isRowChecked(m_row)) {
            ++m_row;
            continue;
        }
        m_source = m_view.rowSource(m_row);
        if (!std::filesystem::is_regular_file(LocalPath(m_source))) {
            m_view.notify({ QStringLiteral("文件“") + m_source + QStringLiteral("”不存在：（"),
                m_view.applicationTitle(), RunNotice::Icon::Warning });
            m_view.uncheckRow(m_row);
            ++m_row;
            continue;
        }
        // Let the window handle what is pending before the file begins.
        QTimer::singleShot(0, this, &ResizeRun::beginFile);
        return;
    }
    finish(true);
}

void ResizeRun::beginFile()
{
    if (m_phase == Phase::Ended)
        return;
    m_target = TargetPathOf(m_source);
    const EncoderOptions options = m_view.encoderOptions();
    const std::filesystem::path source = LocalPath(m_source);

    EstimateContext context = m_view.estimateContext();
    const std::string answer = AnalyseFile(source, PresetBitrate(options.PresetIndex), 0, context);
    const bool decodable = answer == AnalysisTexts::KeepRate || answer == AnalysisTexts::Resample;
    const int layer = decodable ? FirstFrameInfo(source).value_or(StreamInfo {}).LayerCode : 0;
    const auto arguments = EncoderArguments(answer, layer, options, source, LocalPath(m_target));
    if (arguments.empty()) {
        // Without a usable frame header the encoder could make nothing of the file.
        warnAboutFile(QStringLiteral("文件“") + m_source
            + QStringLiteral("”中找不到可用的 mp3 头部，无法调整大小：（"));
        m_view.uncheckRow(m_row);
        ++m_row;
        nextRow();
        return;
    }

    // The estimate of this file leaves its ratio and estimated size in the totals.
    AnalyseFile(source, 0, 0, context);
    const std::filesystem::path folder = source.parent_path().empty() ? "." : source.parent_path();
    if (static_cast<double>(m_diskFree(folder)) < static_cast<double>(context.totals.LastEstimate)) {
        m_view.notify({ QStringLiteral("文件 “") + QFileInfo(m_source).fileName()
                + QStringLiteral("” 无法被处理，因为磁盘上没有足够的剩余空间：（")
                + PathText(MountPointOf(folder)) + QStringLiteral(".\n\n请清理磁盘后重试：）"),
            m_view.applicationTitle(), RunNotice::Icon::Warning });
        m_state.StopRequested = true; // the encoder starts all the same; the first check ends the run
    }

    m_encoderEnded = false;
    m_encoderOk = false;
    m_phase = Phase::Starting;
    if (!m_process.start(m_encoder, arguments, NiceValue(options.PriorityIndex)))
        reportStartFailure();
}

void ResizeRun::reportStartFailure()
{
    m_view.notify({ QStringLiteral("错误。请重启或重新安装程序：（"), QStringLiteral("错误 "), RunNotice::Icon::Error });
    finish(false);
}

void ResizeRun::onStarted()
{
    if (m_phase != Phase::Starting)
        return;
    m_phase = Phase::Encoding;
    m_sourceSize = SizeOnDisk(LocalPath(m_source));
    m_previousSize = 0;
    if (!checkStop())
        m_pollTimer.start();
}

void ResizeRun::onFinished(bool ok)
{
    m_encoderEnded = true;
    m_encoderOk = ok;
    // No need to wait for the rest of the poll interval: this poll sees the encoder ended.
    if (m_phase == Phase::Encoding) {
        m_pollTimer.stop();
        poll();
    }
}

// One poll: how far the result has grown, then either the end of the file or the next stop check.
void ResizeRun::poll()
{
    if (m_phase != Phase::Encoding)
        return;
    const bool ended = m_encoderEnded;
    EstimateTotals &totals = m_view.estimateContext().totals;

    std::int64_t currentSize = SizeOnDisk(LocalPath(m_target));
    if (currentSize == 0)
        currentSize = 1;
    const float expectedSize = static_cast<float>(m_sourceSize) * totals.Ratio;
    if (m_previousSize > currentSize)
        m_previousSize = 0;
    if (m_previousSize != currentSize)
        m_state.BytesWritten += static_cast<float>(currentSize - m_previousSize);
    m_previousSize = currentSize;
    if (totals.Total == 0.0f)
        totals.Total = 1.0f;

    const RunProgress progress
        = ComputeProgress(currentSize, expectedSize, m_state.BytesWritten, totals.Total, m_state.ElapsedSeconds);
    m_view.ShowProgress(progress.FilePercent, progress.TotalPercent, QFileInfo(m_source).fileName(),
                        progress.EstimatedSeconds);

    if (ended) {
        finishFile(m_encoderOk);
        return;
    }
    if (!checkStop())
        m_pollTimer.start();
}

// True when a stop was asked for: the display is cleared and the encoder killed; the run ends
// when it is gone.
bool ResizeRun::checkStop()
{
    if (!m_state.StopRequested)
        return false;
    m_view.ClearProgress();
    m_phase = Phase::Stopping;
    if (!m_process.terminate())
        finish(false); // already gone
    return true;
}

void ResizeRun::onStopTimedOut()
{
    if (m_phase != Phase::Stopping)
        return;
    m_state.StopRequested = false;
    m_view.notify({ QStringLiteral("停止处理时发生15次错误，请以后重试：）"), QStringLiteral("错误 "),
        RunNotice::Icon::Error, false });
    m_phase = Phase::Encoding;
    if (m_encoderEnded)
        poll();
    else
        m_pollTimer.start();
}

void ResizeRun::finishFile(bool ok)
{
    m_phase = Phase::Idle;
    if (!ok) {
        // A failed or crashed encoder leaves a broken result: it goes, and the row stays checked.
        std::error_code ignored;
        std::filesystem::remove(LocalPath(m_target), ignored);
        warnAboutFile(
            QStringLiteral("文件“") + m_source + QStringLiteral("”调整大小失败，编码器没有正常结束：（"));
        ++m_row;
        nextRow();
        return;
    }
    ++m_state.FilesDone;
    TagTexts texts;
    const TagKind kind = ReadTags(LocalPath(m_source), texts);
    if (!WriteTags(LocalPath(m_target), kind, texts)) {
        m_view.notify({ QStringLiteral("无法保存 mp3 标签：（  \n选中写入许可：）"), QStringLiteral("错误 "),
            RunNotice::Icon::Error });
    }
    m_view.ShowFilesDone(m_state.FilesDone, m_view.checkedCount());
    m_view.resetFileProgress();
    if (m_state.FilesDone > 10)
        m_view.scrollList(10);
    m_view.uncheckRow(m_row);
    ++m_row;
    nextRow();
}

void ResizeRun::finish(bool completed)
{
    m_pollTimer.stop();
    m_phase = Phase::Ended;
    if (completed) {
        if (m_state.FilesDone == 0)
            m_view.notify({ QStringLiteral("未作调整：（"), QStringLiteral("Brimtoller"),
                RunNotice::Icon::Information });
        else
            m_view.announceFinished();
    }
    m_view.WorkerTerminate();
}

void ResizeRun::warnAboutFile(const QString &text)
{
    m_view.notify({ text, m_view.applicationTitle(), RunNotice::Icon::Warning });
}

std::uint64_t ResizeRun::DiskFreeBytes(const std::filesystem::path &folder)
{
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    return error ? 0 : space.available;
}

std::filesystem::path ResizeRun::MountPointOf(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::absolute(path, error);
    struct stat info
    {
    };
    if (error || ::stat(current.c_str(), &info) != 0)
        return path;
    const dev_t device = info.st_dev;
    // Climb while the parent lies in the same file system.
    while (current.has_relative_path()) {
        const std::filesystem::path parent = current.parent_path();
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device)
            break;
        current = parent;
    }
    return current;
}
