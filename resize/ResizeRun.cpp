#include "ResizeRun.h"

#include "EncoderArguments.h"
#include "EncoderProcess.h"
#include "FileIo.h"
#include "FileWork.h"
#include "ReplaceWithResult.h"
#include "ResultFile.h"
#include "ResultFolder.h"
#include "ResultPlacement.h"
#include "RunProgress.h"
#include "RunSource.h"
#include "SizeText.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file system a folder lies in; 0 when it cannot be found.
dev_t DeviceOf(const std::filesystem::path &folder)
{
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::filesystem::path FolderOf(const std::filesystem::path &file)
{
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// The longest file name the file system of `folder` allows.
std::size_t NameMax(const std::filesystem::path &folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// What the encoder's output of an item should grow to; nothing for an item that was not estimated.
std::int64_t ExpectedOutput(const std::optional<EstimateBasis> &basis, const RunSettings &settings)
{
    return basis
        ? ExpectedEncoderOutputBytes(*basis, settings.bitrate, settings.channelMode == ChannelMode::Mono)
        : 0;
}

// For each item, whether an earlier one has the same target: in a folder whose file system ignores
// letter case, names that differ only in case are the same file.
std::vector<bool> Collisions(const std::vector<RunItem> &items)
{
    std::vector<std::filesystem::path> targets;
    std::vector<std::filesystem::path> caseless;
    std::vector<std::size_t> caselessItems;
    const MountInfo mounts = MountInfo::ReadOwn();
    std::map<std::filesystem::path, bool> folderIgnoresCase; // most items share a few folders
    for (std::size_t i = 0; i < items.size(); ++i) {
        targets.push_back(items[i].target);
        const std::filesystem::path folder = FolderOf(items[i].target);
        auto known = folderIgnoresCase.find(folder);
        if (known == folderIgnoresCase.end())
            known = folderIgnoresCase.emplace(folder, mounts.KindOf(folder).ignoresCase).first;
        if (known->second) {
            caseless.push_back(items[i].target);
            caselessItems.push_back(i);
        }
    }
    std::vector<bool> collides(items.size(), false);
    const auto exact = TargetCollisions(targets, false);
    for (std::size_t i = 0; i < items.size(); ++i)
        collides[i] = exact[i].has_value();
    const auto folded = TargetCollisions(caseless, true);
    for (std::size_t k = 0; k < caselessItems.size(); ++k)
        collides[caselessItems[k]] = collides[caselessItems[k]] || folded[k].has_value();
    return collides;
}

// Readies the folders of a run's items and tells, for each item, whether an earlier one has the same
// target: originals a killed replace left under their held names go on into the Trash, and temporaries
// a killed run left where results go are removed.
std::vector<bool> OpenRun(const std::vector<RunItem> &items)
{
    std::set<std::filesystem::path> folders;
    for (const RunItem &item : items)
        folders.insert(FolderOf(item.source));
    const TrashEnvironment trash = TrashEnvironment::FromProcess();
    for (const std::filesystem::path &folder : folders)
        FinishInterruptedReplaces(folder, trash);
    std::set<std::filesystem::path> resultFolders;
    for (const RunItem &item : items)
        resultFolders.insert(FolderOf(item.target));
    for (const std::filesystem::path &folder : resultFolders)
        SweepStaleTemporaryFolders(folder);
    return Collisions(items);
}

} // namespace

/// One file on its way: its source is read on a worker, then its encoder runs, then its result is finished
/// on a worker.
struct ResizeRun::Job
{
    enum class Phase {
        Preparing, // its source is walked
        Encoding, // from the start of its encoder until the encoder has ended
        Finishing, // its result is checked, tagged and put in place
    };

    RunItem item;
    Phase phase = Phase::Preparing;
    // Opened when the file begins and read only through its descriptor, here and on the worker.
    std::shared_ptr<RunSource> source;
    // Shared with the work on the worker thread, which may outlive the job when the run is aborted.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ResultFile> output;
    // Declared after the output, so that the encoder is gone before its temporary goes.
    std::unique_ptr<EncoderProcess> process;
    QFutureWatcher<PreparedFile> preparing;
    QFutureWatcher<FileOutcome> finishing;
    std::optional<PreparedFile> prepared; // the walk has returned; acted on by the next pump
    std::optional<FileOutcome> finished; // the finishing has returned; acted on by the next pump
    FrameChain chain; // the source's, which the result must match
    std::int64_t sourceBytes = 0;
    double estimate = 0.0; // the estimated size of its result
    double space = 0.0; // what its result takes on disk while being made: a rewritten copy included
    float expectedSize = 0.0f; // what the encoder's output grows to
    dev_t device = 0; // the file system its result goes to
    int startSeconds = 0; // the run's clock when its encoder started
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

ResizeRun::ResizeRun(std::filesystem::path encoder, QObject *parent)
    : QObject(parent)
    , m_encoder(std::move(encoder))
{
    m_pollTimer.setInterval(PollMilliseconds);
    connect(&m_opening, &QFutureWatcher<std::vector<bool>>::finished, this, [this] {
        m_collides = m_opening.result();
        schedulePump();
    });
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (m_ending != Ending::None && m_ending != Ending::Drain)
            return;
        for (const auto &job : m_jobs)
            measure(*job);
        showProgress();
    });
}

ResizeRun::~ResizeRun() = default;

bool ResizeRun::start(std::vector<RunItem> items, const RunSettings &settings)
{
    if (m_state.Running)
        return false;
    m_state = RunState {};
    m_state.Running = true;
    m_settings = settings;
    m_settings.jobs = std::max(m_settings.jobs, 1);
    m_items = std::move(items);
    // What the run first learns of its folders needs a look at each of them, which in a folder of
    // thousands of files takes a while: it is done on a worker, and no file starts before it is done.
    m_collides.clear();
    m_opening.waitForFinished(); // that of a run stopped at once, which may still be busy in the same folders
    m_opening.setFuture(QtConcurrent::run([items = m_items] { return OpenRun(items); }));
    m_next = 0;
    m_elapsed = 0;
    m_summary = RunSummary {};
    // The total bar compares the growth of the temporaries with what the encoders' outputs of the
    // estimated files should reach, like with like.
    double total = 0.0;
    for (const RunItem &item : m_items)
        total += static_cast<double>(ExpectedOutput(item.basis, m_settings));
    m_outputTotal = total > 0.0 ? static_cast<float>(total) : 1.0f;
    m_jobs.clear();
    m_itemPrepared = false;
    m_startsHeld = false;
    m_ending = Ending::None;
    schedulePump();
    return true;
}

void ResizeRun::tick()
{
    if (m_state.Running)
        ++m_elapsed;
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
    // Each encoder is killed and reaped as its process object goes; a walk on the worker ends at once,
    // a result being finished there is finished.
    for (const auto &job : m_jobs)
        *job->stop = true;
    m_jobs.clear();
}

std::vector<qint64> ResizeRun::encoderProcessIds() const
{
    std::vector<qint64> ids;
    for (const auto &job : m_jobs) {
        if (job->process && job->process->pid() != 0)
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

// Does what is due until nothing is. A slot that opens a message box runs the event loop; what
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
        const std::unique_ptr<Job> job = takeJob(failed);
        m_ending = Ending::Failure;
        endEveryEncoder();
        FileOutcome outcome = outcomeOf(job->item, FileOutcome::Kind::EncoderNotStarted);
        outcome.sourceBytes = job->sourceBytes;
        report(outcome);
        return true;
    }

    // A file whose source has been read: its encoder starts once starts are no longer held, unless the
    // run is ending, in which case the file counts as never reached.
    const bool ending = m_ending != Ending::None || m_state.StopRequested;
    if (const auto prepared = std::find_if(
            m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->prepared.has_value(); });
        prepared != m_jobs.end() && (ending || !m_startsHeld)) {
        std::unique_ptr<Job> job = takeJob(prepared);
        if (!ending)
            startEncoder(std::move(job));
        return true;
    }

    // A file whose result has been dealt with.
    if (const auto finished = std::find_if(
            m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->finished.has_value(); });
        finished != m_jobs.end()) {
        const std::unique_ptr<Job> job = takeJob(finished);
        report(*job->finished);
        return true;
    }

    // An encoder that ended by itself: its file is finished, whatever else is going on.
    if (const auto ended
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->ended; });
        ended != m_jobs.end()) {
        Job &job = **ended;
        job.ended = false;
        measure(job);
        showProgress();
        finishEncoding(job);
        if (job.phase != Job::Phase::Finishing)
            takeJob(ended);
        return true;
    }

    if (const auto killed
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->gone; });
        killed != m_jobs.end()) {
        const std::unique_ptr<Job> job = takeJob(killed);
        FileOutcome outcome = outcomeOf(job->item, FileOutcome::Kind::Stopped);
        outcome.sourceBytes = job->sourceBytes;
        report(outcome);
        return true;
    }

    // A stop the encoder did not obey in time: the user hears of it and the run goes on.
    if (const auto stuck
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->stopTimedOut; });
        stuck != m_jobs.end()) {
        (*stuck)->stopTimedOut = false;
        if (m_ending == Ending::Stop) {
            m_state.StopRequested = false;
            m_ending = Ending::None;
        }
        emit stopFailed();
        return true;
    }

    if (m_state.StopRequested && m_ending != Ending::Stop && m_ending != Ending::Failure) {
        m_ending = Ending::Stop;
        endEveryEncoder();
        return true;
    }
    if (m_ending == Ending::Stop || m_ending == Ending::Failure) {
        if (m_jobs.empty())
            finish();
        return false;
    }

    // A file holds its place from the reading of its source until its result is finished.
    const bool opened = m_collides.size() == m_items.size();
    if (m_ending == Ending::None && !m_startsHeld && opened
        && static_cast<int>(m_jobs.size()) < m_settings.jobs && startNextFile())
        return true;
    if (m_jobs.empty() && (m_next >= m_items.size() || m_ending == Ending::Drain))
        finish();
    return false;
}

std::unique_ptr<ResizeRun::Job> ResizeRun::takeJob(std::vector<std::unique_ptr<Job>>::iterator at)
{
    std::unique_ptr<Job> job = std::move(*at);
    m_jobs.erase(at);
    return job;
}

// Begins the next item's file; true when an item was dealt with.
bool ResizeRun::startNextFile()
{
    if (m_next >= m_items.size())
        return false;
    const RunItem &item = m_items[m_next];
    // What keeps a file from starting whatever it holds.
    std::optional<FileOutcome::Kind> refused;
    if (!m_settings.resultFolder.empty() && !ResultFolderUsable(m_settings.resultFolder))
        refused = FileOutcome::Kind::ResultFolderMissing;
    else if (m_collides[m_next])
        refused = FileOutcome::Kind::TargetCollision;
    // The result's rename replaces what lies under the target's own name (a link there included), so
    // only its folder is resolved; the source is followed to the file it names.
    else if (!m_settings.replace
        && RealPath(FolderOf(item.target)) / item.target.filename() == RealPath(item.source))
        refused = FileOutcome::Kind::TargetIsSource;
    else if (!m_settings.resultFolder.empty() && ExistingTargetIsNewer(item.target, item.source))
        refused = FileOutcome::Kind::SkippedExists;
    if (refused) {
        ++m_next;
        FileOutcome outcome = outcomeOf(item, *refused);
        outcome.sourceBytes = FileLength(item.source).value_or(0);
        outcome.folder = m_settings.resultFolder;
        report(outcome);
        return true;
    }
    // Let the front end handle what is pending before the file begins.
    if (!m_itemPrepared) {
        m_itemPrepared = true;
        QTimer::singleShot(0, this, &ResizeRun::schedulePump);
        return false;
    }
    m_itemPrepared = false;
    ++m_next;
    beginFile(m_items[m_next - 1]);
    return true;
}

// Walks, estimates and checks one file, then starts its encoder.
// Reads the file's source on a worker; startEncoder goes on once that is done.
void ResizeRun::beginFile(const RunItem &item)
{
    // The source is opened now, when its turn has come, not when it was added: a long list holds
    // no descriptors.
    auto source = std::make_shared<RunSource>(item.source);
    if (!source->isOpen()) {
        const int error = source->error();
        FileOutcome outcome = outcomeOf(
            item, error == ENOENT ? FileOutcome::Kind::SourceMissing : FileOutcome::Kind::SourceUnreadable);
        outcome.error = error == ENOENT ? 0 : error;
        report(outcome);
        return;
    }
    auto job = std::make_unique<Job>();
    job->item = item;
    job->source = source;
    Job *const raw = job.get();
    connect(&raw->preparing, &QFutureWatcher<PreparedFile>::finished, this, [this, raw] {
        raw->prepared = raw->preparing.result();
        schedulePump();
    });
    raw->preparing.setFuture(QtConcurrent::run([item, source, settings = m_settings, stop = raw->stop] {
        return PrepareFile(item, *source, settings, *stop);
    }));
    m_jobs.push_back(std::move(job));
}

// Checks the free space for a file whose source has been read, then starts its encoder.
void ResizeRun::startEncoder(std::unique_ptr<Job> job)
{
    const RunItem &item = job->item;
    const PreparedFile prepared = std::move(*job->prepared);
    job->prepared.reset();
    job->chain = prepared.chain;
    job->sourceBytes = prepared.sourceBytes;
    job->estimate = prepared.estimate;
    job->expectedSize = prepared.expectedSize;
    if (prepared.refused) {
        FileOutcome outcome = outcomeOf(item, *prepared.refused);
        outcome.sourceBytes = job->sourceBytes;
        report(outcome);
        return;
    }

    // The folder results go into may have gone while the source was read.
    if (!m_settings.resultFolder.empty() && !ResultFolderUsable(m_settings.resultFolder)) {
        FileOutcome outcome = outcomeOf(item, FileOutcome::Kind::ResultFolderMissing);
        outcome.sourceBytes = job->sourceBytes;
        outcome.folder = m_settings.resultFolder;
        report(outcome);
        return;
    }
    const std::filesystem::path folder = FolderOf(item.target);
    if (item.target.filename().native().size() > NameMax(folder)) {
        FileOutcome outcome = outcomeOf(item, FileOutcome::Kind::ResultNameTooLong);
        outcome.sourceBytes = job->sourceBytes;
        outcome.error = ENAMETOOLONG;
        report(outcome);
        return;
    }
    // The free space must hold this file's result (twice where its tag makes it be rewritten) and those
    // still being written into the same file system (a finished encoder's output already takes its room;
    // a rewritten copy still to be made does not yet).
    job->device = DeviceOf(folder);
    job->space = job->estimate * (prepared.rewrittenCopy ? 2.0 : 1.0);
    double needed = job->space;
    for (const auto &running : m_jobs) {
        if (running->device != job->device)
            continue;
        if (running->phase == Job::Phase::Encoding)
            needed += running->space;
        else if (running->phase == Job::Phase::Finishing)
            needed += running->space - running->estimate;
    }
    const std::optional<std::uint64_t> free = m_diskFree(folder);
    if (free && static_cast<double>(*free) < needed) {
        // No file starts any more; those being encoded finish, then the run ends as a stopped one.
        m_ending = Ending::Drain;
        FileOutcome outcome = outcomeOf(item, FileOutcome::Kind::NoSpace);
        outcome.sourceBytes = job->sourceBytes;
        outcome.mountPoint = MountPointOf(folder);
        report(outcome);
        return;
    }

    // The encoder writes into a file of its own that takes the result's name only once it is complete.
    if (!m_settings.resultFolder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
    }
    // A result that replaces its source is made beside the file the source's name leads to.
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::canonical(item.source, unresolved);
    job->output = std::make_shared<ResultFile>(
        m_settings.replace && !unresolved ? resolved : item.target, m_privateTemporaries);
    if (!job->output->created()) {
        FileOutcome outcome = outcomeOf(item, FileOutcome::Kind::NotWritable);
        outcome.sourceBytes = job->sourceBytes;
        outcome.error = job->output->error();
        report(outcome);
        return;
    }
    // The encoder reads the source through a description of its own as its standard input: from the
    // start, where it skips the leading tag and copies it into its output as it does from a named
    // file; from the first frame on where bytes before it that look like a header would make it start
    // there and cut the file short (it then copies no tag). It writes the result's file by its
    // descriptor's name in /dev/fd: as to a named file, its Info frame included, which it leaves out
    // when writing to its standard output.
    const FrameChain &chain = job->chain;
    const int input = job->source->openAgain(chain.encoderSyncsEarly ? chain.firstFrameOffset : 0);
    if (input < 0) {
        FileOutcome outcome = outcomeOf(item, FileOutcome::Kind::SourceUnreadable);
        outcome.sourceBytes = job->sourceBytes;
        outcome.error = errno;
        report(outcome);
        return;
    }
    const int output = job->output->descriptor();
    const EncoderOptions options { m_settings.bitrate, m_settings.quality, m_settings.channelMode };
    const auto arguments = EncoderArguments(
        prepared.resample, chain.layer(), options, {}, "/dev/fd/" + std::to_string(output), true);
    reach(*job, ResultStep::EncoderStarting);

    job->phase = Job::Phase::Encoding;
    job->process = std::make_unique<EncoderProcess>();
    job->process->setGuard(m_guard);
    Job *const raw = job.get();
    connect(raw->process.get(), &EncoderProcess::started, this, [this, raw] {
        raw->running = true;
        raw->previousSize = 0;
        raw->startSeconds = m_elapsed;
        emit fileStarted(raw->item.id);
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
    raw->process->start(m_encoder, arguments, m_settings.niceValue, ChildFiles { input, output });
    ::close(input);
    m_jobs.push_back(std::move(job));
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
}

// An encoder has ended by itself: a failure is reported at once, a result is finished on a worker.
void ResizeRun::finishEncoding(Job &job)
{
    job.running = false;
    FileOutcome outcome = outcomeOf(job.item, FileOutcome::Kind::Done);
    outcome.sourceBytes = job.sourceBytes;
    outcome.seconds = m_elapsed - job.startSeconds;
    if (!job.ok) {
        // A failed or crashed encoder leaves a broken output: it goes, and whatever lies under
        // the result name stays as it was.
        job.output->discard();
        outcome.kind = FileOutcome::Kind::EncoderFailed;
        outcome.encoderError = job.process->lastErrorLine().toStdString();
        report(outcome);
        return;
    }
    reach(job, ResultStep::EncoderEnded);
    job.phase = Job::Phase::Finishing;
    Job *const raw = &job;
    connect(&job.finishing, &QFutureWatcher<FileOutcome>::finished, this, [this, raw] {
        raw->finished = raw->finishing.result();
        schedulePump();
    });
    ResultStepHook reached;
    if (m_stepHook)
        reached = [hook = m_stepHook, id = job.item.id](ResultStep step) { hook(id, step); };
    job.finishing.setFuture(QtConcurrent::run([item = job.item, settings = m_settings, source = job.source,
                                                  chain = job.chain, output = job.output, outcome, reached] {
        return FinishFile(item, settings, *source, chain, *output, outcome, reached);
    }));
}

// How far a result has grown since the last poll.
void ResizeRun::measure(Job &job)
{
    if (!job.running)
        return;
    const std::int64_t current = std::max<std::int64_t>(FileSize(job.output->descriptor()), 1);
    if (job.previousSize > current)
        job.previousSize = 0;
    if (job.previousSize != current)
        m_state.BytesWritten += static_cast<float>(current - job.previousSize);
    job.previousSize = current;
    job.currentSize = current;
}

void ResizeRun::reach(const Job &job, ResultStep step) const
{
    if (m_stepHook)
        m_stepHook(job.item.id, step);
}

// The file bar follows the file that started first among those running.
void ResizeRun::showProgress()
{
    const auto first
        = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto &job) { return job->running; });
    if (first == m_jobs.end())
        return;
    const Job &job = **first;
    const RunProgress figures
        = ComputeProgress(job.currentSize, job.expectedSize, m_state.BytesWritten, m_outputTotal, m_elapsed);
    emit progress(RunProgressReport {
        job.item.id, figures.FilePercent, figures.TotalPercent, figures.EstimatedSeconds, m_elapsed });
}

void ResizeRun::endEveryEncoder()
{
    for (const auto &job : m_jobs) {
        *job->stop = true;
        // An encoder that has already ended is finished normally by the next step.
        if (job->phase == Job::Phase::Encoding && !job->ended && !job->process->terminate())
            job->gone = true;
    }
}

void ResizeRun::finish()
{
    m_pollTimer.stop();
    m_state.Running = false;
    m_summary.ending = m_ending == Ending::None ? RunSummary::Ending::Completed
        : m_ending == Ending::Failure           ? RunSummary::Ending::EncoderNotStarted
                                                : RunSummary::Ending::Stopped;
    m_summary.seconds = m_elapsed;
    emit finished(m_summary);
}

void ResizeRun::report(FileOutcome outcome)
{
    if (outcome.done()) {
        ++m_state.FilesDone;
        ++m_summary.done;
        m_summary.sourceBytes += outcome.sourceBytes;
        m_summary.resultBytes += outcome.resultBytes;
    } else if (outcome.kind == FileOutcome::Kind::Stopped) {
        ++m_summary.stopped;
    } else if (outcome.skipped()) {
        ++m_summary.skipped;
    } else {
        ++m_summary.failed;
    }
    emit fileFinished(outcome);
}

FileOutcome ResizeRun::outcomeOf(const RunItem &item, FileOutcome::Kind kind) const
{
    FileOutcome outcome;
    outcome.id = item.id;
    outcome.kind = kind;
    return outcome;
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
