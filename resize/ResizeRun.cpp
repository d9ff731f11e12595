#include "ResizeRun.h"

#include "BitratePresets.h"
#include "EncoderArguments.h"
#include "EncoderProcess.h"
#include "FileNames.h"
#include "FrameChain.h"
#include "LameOutput.h"
#include "ResultCheck.h"
#include "ResultFile.h"
#include "RunProgress.h"
#include "SourceAnalysis.h"
#include "TagTransfer.h"

#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace {

std::int64_t SizeOnDisk(const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The file system a folder lies in; 0 when it cannot be found.
dev_t DeviceOf(const std::filesystem::path &folder)
{
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::filesystem::path FolderOfSource(const std::filesystem::path &source)
{
    return source.parent_path().empty() ? std::filesystem::path(".") : source.parent_path();
}

QString Seconds(double seconds)
{
    return QString::number(seconds, 'f', 2);
}

} // namespace

/// One file on its way through the encoder.
struct ResizeRun::Job
{
    int row = 0;
    QString source;
    QString target;
    // Declared before the process, so that the encoder is gone before its temporary goes.
    std::unique_ptr<ResultFile> output;
    std::unique_ptr<EncoderProcess> process;
    FrameChain chain; // the source's, which the result must match
    double estimate = 0.0; // the estimated size of its result
    float expectedSize = 0.0f; // what the encoder's output grows to
    dev_t device = 0; // the file system its result goes to
    std::int64_t currentSize = 1; // at the latest poll; 0 counts as 1
    std::int64_t previousSize = 0;

    // What the encoder has reported; acted on by the next pump.
    bool running = false;
    bool ended = false;
    bool ok = false;
    bool startFailed = false;
    bool gone = false; // killed on request
    bool stopTimedOut = false;
};

ResizeRun::ResizeRun(RunView &view, std::filesystem::path encoder, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_encoder(std::move(encoder))
{
    m_pollTimer.setInterval(PollMilliseconds);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (m_ending != Ending::None && m_ending != Ending::Drain)
            return;
        for (const auto &job : m_jobs)
            measure(*job);
        showProgress();
    });
}

ResizeRun::~ResizeRun() = default;

bool ResizeRun::start()
{
    if (m_state.Running)
        return false;
    m_state = RunState {};
    m_state.Running = true;
    m_choices = m_view.runChoices();
    m_choices.jobs = std::max(m_choices.jobs, 1);
    m_jobs.clear();
    m_nextRow = 0;
    m_rowsLeft = true;
    m_rowPrepared = false;
    m_startsHeld = false;
    m_ending = Ending::None;
    schedulePump();
    return true;
}

void ResizeRun::requestStop()
{
    if (!m_state.Running)
        return;
    m_state.StopRequested = true;
    pump();
}

void ResizeRun::setStartsHeld(bool held)
{
    m_startsHeld = held;
    if (!held)
        schedulePump();
}

void ResizeRun::abort()
{
    m_pollTimer.stop();
    m_state.StopRequested = true;
    m_state.Running = false;
    // Each encoder is killed and reaped as its process object goes.
    m_jobs.clear();
}

std::vector<qint64> ResizeRun::encoderProcessIds() const
{
    std::vector<qint64> ids;
    for (const auto &job : m_jobs) {
        if (job->process->pid() != 0)
            ids.push_back(job->process->pid());
    }
    return ids;
}

// The encoders report from inside their process objects' signals; the run acts on those reports
// from the event loop, where a job and its process can safely go.
void ResizeRun::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_pumpScheduled = false;
        pump();
    });
}

// Does what is due until nothing is. A message box opened by a step runs the event loop; what
// happens meanwhile is noted and handled when the step returns, so steps never nest.
void ResizeRun::pump()
{
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    m_pumping = true;
    for (;;) {
        m_pumpAgain = false;
        if (!step() && !m_pumpAgain)
            break;
    }
    m_pumping = false;
}

// One step of the run; true when it changed something, so that the next may be due.
bool ResizeRun::step()
{
    if (!m_state.Running)
        return false;

    // An encoder that could not be started ends the run at once.
    if (const auto failed
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->startFailed; });
        failed != m_jobs.end()) {
        m_jobs.erase(failed);
        m_ending = Ending::Failure;
        endEveryEncoder();
        m_view.notify({ QStringLiteral("错误。请重启或重新安装程序：（"), QStringLiteral("错误 "),
            RunNotice::Icon::Error });
        return true;
    }

    // An encoder that ended by itself: its file is finished, whatever else is going on.
    if (const auto ended
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->ended; });
        ended != m_jobs.end()) {
        measure(**ended);
        showProgress();
        const std::unique_ptr<Job> job = std::move(*ended);
        m_jobs.erase(ended);
        finishJob(*job);
        return true;
    }

    const auto killed = std::erase_if(m_jobs, [](const auto &job) { return job->gone; });
    if (killed > 0)
        return true;

    // A stop the encoder did not obey in time: the user hears of it and the run goes on.
    if (const auto stuck
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->stopTimedOut; });
        stuck != m_jobs.end()) {
        (*stuck)->stopTimedOut = false;
        if (m_ending == Ending::Stop) {
            m_state.StopRequested = false;
            m_ending = Ending::None;
        }
        m_view.notify({ QStringLiteral("停止处理时发生15次错误，请以后重试：）"), QStringLiteral("错误 "),
            RunNotice::Icon::Error, false });
        return true;
    }

    if (m_state.StopRequested && m_ending != Ending::Stop && m_ending != Ending::Failure) {
        m_ending = Ending::Stop;
        m_view.ClearProgress();
        endEveryEncoder();
        return true;
    }
    if (m_ending == Ending::Stop || m_ending == Ending::Failure) {
        if (m_jobs.empty())
            finish(false);
        return false;
    }

    if (m_ending == Ending::None && !m_startsHeld && static_cast<int>(m_jobs.size()) < m_choices.jobs
        && startNextFile())
        return true;
    if (m_jobs.empty() && (!m_rowsLeft || m_ending == Ending::Drain)) {
        if (m_ending == Ending::Drain)
            m_view.ClearProgress();
        finish(m_ending == Ending::None);
    }
    return false;
}

// Looks for the next checked row and begins its file; true when a row was dealt with.
bool ResizeRun::startNextFile()
{
    // The number of rows is read again before every row.
    while (m_nextRow < m_view.rowCount()) {
        const int row = m_nextRow;
        if (!m_view.isRowChecked(row)) {
            ++m_nextRow;
            continue;
        }
        const QString source = m_view.rowSource(row);
        if (!std::filesystem::is_regular_file(LocalPath(source))) {
            ++m_nextRow;
            m_view.notify({ QStringLiteral("文件“") + source + QStringLiteral("”不存在：（"),
                m_view.applicationTitle(), RunNotice::Icon::Warning });
            m_view.uncheckRow(row);
            return true;
        }
        // Let the window handle what is pending before the file begins.
        if (!m_rowPrepared) {
            m_rowPrepared = true;
            QTimer::singleShot(0, this, &ResizeRun::schedulePump);
            return false;
        }
        m_rowPrepared = false;
        ++m_nextRow;
        beginFile(row, source);
        return true;
    }
    m_rowsLeft = false;
    return false;
}

// Walks, estimates and checks one file, then starts its encoder. False when it was not started.
bool ResizeRun::beginFile(int row, const QString &sourceText)
{
    auto job = std::make_unique<Job>();
    job->row = row;
    job->source = sourceText;
    job->target = TargetPathOf(sourceText);
    const EncoderOptions options = m_view.encoderOptions();
    const std::int32_t bitrate = options.bitrate;
    const std::filesystem::path source = LocalPath(sourceText);

    // The frame chain decides what the encoder is given: its layer, whether it must resample,
    // and where its audio starts. Fewer than two frames is nothing to re-encode.
    job->chain = WalkFrameChain(source);
    const FrameChain &chain = job->chain;
    const bool resample = chain.firstHeader && chain.firstHeader->lowSampleRate() && bitrate > 160;
    if (!chain.usable()
        || EncoderArguments(resample, chain.layer(), options, source, LocalPath(job->target)).empty()) {
        warnAboutFile(QStringLiteral("文件“") + sourceText
            + QStringLiteral("”中找不到可用的 mp3 头部，无法调整大小：（"));
        m_view.uncheckRow(row);
        return false;
    }

    // This file's own estimate: what its result will hold and what the encoder's output grows to.
    // The free space must hold it and the results still being written into the same file system.
    const SourceAnalysis analysis = AnalyseSource(source);
    if (analysis.header) {
        const EstimateBasis basis = analysis.basis();
        const bool mono = options.channelMode == ChannelMode::Mono;
        job->estimate
            = static_cast<double>(EstimateResultBytes(basis, bitrate, m_view.resultTagBytes(source), mono));
        job->expectedSize = static_cast<float>(ExpectedEncoderOutputBytes(basis, bitrate, mono));
    }
    const std::filesystem::path folder = FolderOfSource(source);
    job->device = DeviceOf(folder);
    double needed = job->estimate;
    for (const auto &running : m_jobs) {
        if (running->device == job->device)
            needed += running->estimate;
    }
    const std::optional<std::uint64_t> free = m_diskFree(folder);
    if (free && static_cast<double>(*free) < needed) {
        m_view.notify({ QStringLiteral("文件 “") + QFileInfo(sourceText).fileName()
                + QStringLiteral("” 无法被处理，因为磁盘上没有足够的剩余空间：（")
                + PathText(MountPointOf(folder)) + QStringLiteral(".\n\n请清理磁盘后重试：）"),
            m_view.applicationTitle(), RunNotice::Icon::Warning });
        // No file starts any more; those being encoded finish, then the run ends as a stopped one.
        m_ending = Ending::Drain;
        return false;
    }

    // The encoder writes into a temporary that takes the result's name only once it is complete.
    job->output = std::make_unique<ResultFile>(LocalPath(job->target));
    if (!job->output->created()) {
        warnAboutFile(QStringLiteral("文件“") + sourceText + QStringLiteral("”的结果无法写入“") + job->target
            + QStringLiteral("”：（"));
        return false;
    }
    // Bytes before the first frame that look like a header would make the encoder start there and
    // cut the file short; it then gets the audio from the first frame on through its standard input.
    std::optional<StandardInput> input;
    if (chain.encoderSyncsEarly)
        input = StandardInput { source, chain.firstFrameOffset };
    const auto arguments = EncoderArguments(
        resample, chain.layer(), options, source, job->output->temporary(), input.has_value());

    job->process = std::make_unique<EncoderProcess>();
    Job *const raw = job.get();
    connect(raw->process.get(), &EncoderProcess::started, this, [this, raw] {
        raw->running = true;
        raw->previousSize = 0;
        schedulePump();
    });
    connect(raw->process.get(), &EncoderProcess::startFailed, this, [this, raw] {
        raw->startFailed = true;
        schedulePump();
    });
    connect(raw->process.get(), &EncoderProcess::finished, this, [this, raw](bool ok) {
        raw->ended = true;
        raw->ok = ok;
        schedulePump();
    });
    connect(raw->process.get(), &EncoderProcess::stopped, this, [this, raw] {
        raw->gone = true;
        schedulePump();
    });
    connect(raw->process.get(), &EncoderProcess::stopTimedOut, this, [this, raw] {
        raw->stopTimedOut = true;
        schedulePump();
    });
    raw->process->start(m_encoder, arguments, NiceValue(m_choices.priority), input);
    m_jobs.push_back(std::move(job));
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    return true;
}

void ResizeRun::finishJob(Job &job)
{
    if (!job.ok) {
        // A failed or crashed encoder leaves a broken temporary: it goes, whatever lies under the
        // result name stays as it was, and the row stays checked.
        job.output->discard();
        warnAboutFile(
            QStringLiteral("文件“") + job.source + QStringLiteral("”调整大小失败，编码器没有正常结束：（"));
        return;
    }
    // The encoder's exit code proves nothing: the result must be as long as its source.
    const FrameChain result = WalkFrameChain(job.output->temporary());
    if (CheckResult(job.chain, result) != ResultCheck::Matches) {
        job.output->discard();
        warnAboutFile(QStringLiteral("文件“") + job.source + QStringLiteral("”调整大小失败：结果长 ")
            + Seconds(result.usable() ? result.durationSeconds : 0.0) + QStringLiteral(" 秒，原文件长 ")
            + Seconds(job.chain.durationSeconds) + QStringLiteral(" 秒：（"));
        return;
    }
    // The encoder copied the source's ID3v2 tag; it gives way to the tag the result keeps.
    const bool tagged = TransferTags(LocalPath(job.source), job.output->temporary(), m_choices.keepWholeTag);
    if (!job.output->commit()) {
        job.output->discard();
        warnAboutFile(QStringLiteral("文件“") + job.source + QStringLiteral("”的结果无法写入“") + job.target
            + QStringLiteral("”：（"));
        return;
    }
    ++m_state.FilesDone;
    if (!tagged) {
        m_view.notify({ QStringLiteral("无法保存 mp3 标签：（  \n选中写入许可：）"), QStringLiteral("错误 "),
            RunNotice::Icon::Error });
    }
    m_view.ShowFilesDone(m_state.FilesDone, m_view.checkedCount());
    m_view.resetFileProgress();
    if (m_state.FilesDone > 10)
        m_view.scrollList(10);
    m_view.uncheckRow(job.row);
}

// How far a result has grown since the last poll.
void ResizeRun::measure(Job &job)
{
    if (!job.running)
        return;
    const std::int64_t current = std::max<std::int64_t>(SizeOnDisk(job.output->temporary()), 1);
    if (job.previousSize > current)
        job.previousSize = 0;
    if (job.previousSize != current)
        m_state.BytesWritten += static_cast<float>(current - job.previousSize);
    job.previousSize = current;
    job.currentSize = current;
}

// The file bar and the file name follow the file that started first among those running.
void ResizeRun::showProgress()
{
    const auto first
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->running; });
    if (first == m_jobs.end())
        return;
    // The growth of the temporaries against what the encoders' outputs should reach, like with like.
    const std::int64_t expected = m_view.expectedOutputBytes();
    const float total = expected > 0 ? static_cast<float>(expected) : 1.0f;
    const Job &job = **first;
    const RunProgress progress = ComputeProgress(
        job.currentSize, job.expectedSize, m_state.BytesWritten, total, m_view.elapsedSeconds());
    m_view.ShowProgress(progress.FilePercent, progress.TotalPercent, QFileInfo(job.source).fileName(),
        progress.EstimatedSeconds);
}

void ResizeRun::endEveryEncoder()
{
    for (const auto &job : m_jobs) {
        // An encoder that has already ended is finished normally by the next step.
        if (!job->ended && !job->process->terminate())
            job->gone = true;
    }
}

void ResizeRun::finish(bool completed)
{
    m_pollTimer.stop();
    if (completed) {
        if (m_state.FilesDone == 0)
            m_view.notify({ QStringLiteral("未作调整：（"), QStringLiteral("Brimtoller"),
                RunNotice::Icon::Information });
        else
            m_view.announceFinished();
    }
    m_state.Running = false;
    m_view.WorkerTerminate();
}

void ResizeRun::warnAboutFile(const QString &text)
{
    m_view.notify({ text, m_view.applicationTitle(), RunNotice::Icon::Warning });
}

std::optional<std::uint64_t> ResizeRun::DiskFreeBytes(const std::filesystem::path &folder)
{
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    if (error)
        return std::nullopt;
    return space.available;
}

std::filesystem::path ResizeRun::MountPointOf(const std::filesystem::path &path)
{
    std::error_code error;
    std::filesystem::path current = std::filesystem::absolute(path, error);
    struct stat info = {};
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
