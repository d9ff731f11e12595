/*
 * Runs the resize from the command line without a window. exec merges the stored settings with the
 * options and checks the result folder. collect turns each path into entries and estimates them,
 * and placeTargets chooses their targets; collect must run first, because it numbers the entries
 * and sizes m_reported, which fileFinished indexes. Then dryRun reports the estimates, or resize
 * drives a ResizeRun inside the Qt event loop until its finished signal. Every per-file outcome
 * passes through fileFinished, which reports each entry once, as a text line or a JSON object, and
 * printSummary ends the output.
 */
#include "BatchMode.h"

#include "AnalyseFile.h"
#include "BitratePresets.h"
#include "DroppedFiles.h"
#include "EncoderJobs.h"
#include "FileNames.h"
#include "FormatHms.h"
#include "IniFile.h"
#include "MountInfo.h"
#include "ResizeRun.h"
#include "ResultFolder.h"
#include "ResultPlacement.h"
#include "RunMessages.h"
#include "Settings.h"
#include "SizeText.h"
#include "SourceAnalysis.h"
#include "StoredRunSettings.h"
#include "TagTransfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The write end of the pipe the signal handler writes the signal's number into.
int SignalPipe[2] = { -1, -1 };

// Does only async-signal-safe work: it writes the signal's number as one byte into the
// non-blocking pipe, so a full pipe drops the byte instead of blocking. errno is restored so that
// the interrupted code sees its own value.
void OnSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(SignalPipe[1], &number, 1);
    errno = saved;
}

// What the settings file holds for a run, read as the window reads it.
RunSettings StoredSettings(const fs::path &settingsFile)
{
    // The settings file is read through IniFile into Settings, and the run's part is taken out by
    // StoredRunSettings.
    return StoredRunSettings(ReadSettings(IniFile(settingsFile)));
}

// Used when replacing while the run settings hold no minimum saving: takes MinSaving from the full
// Settings.
int StoredMinSaving(const fs::path &settingsFile)
{
    return ReadSettings(IniFile(settingsFile)).MinSaving;
}

// Why a path of the command line cannot be used, as an error number; 0 when it can.
int PathError(const fs::path &path, struct stat &info)
{
    // ENOTDIR, as for "a.mp3/b" where a component is a regular file, counts as missing rather than
    // unreadable.
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOTDIR ? ENOENT : errno;
    if (S_ISDIR(info.st_mode)) {
        // A folder is tested by opening it, so one that cannot be listed fails here with its
        // errno, such as EACCES.
        DIR *folder = ::opendir(path.c_str());
        if (folder == nullptr)
            return errno;
        ::closedir(folder);
        return 0;
    }
    // A device, FIFO or socket is refused with EINVAL.
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    // Opened and closed at once, only to learn whether reading is allowed; O_NONBLOCK keeps the
    // open from waiting.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

// The argument's bytes are used as they are, with no text conversion. A relative "song.mp3" run
// from /music becomes /music/song.mp3. If the current folder cannot be read, the relative path is
// returned unchanged.
fs::path Absolute(const std::string &bytes)
{
    const fs::path path(bytes);
    if (path.is_absolute())
        return path;
    std::error_code error;
    const fs::path here = fs::current_path(error);
    return error ? path : here / path;
}

// The JSON "outcome" word: FileOutcome's own done and skipped tests come first, and the rest
// splits into stopped or failed.
const char *OutcomeWord(const FileOutcome &outcome)
{
    if (outcome.done())
        return "done";
    if (outcome.skipped())
        return "skipped";
    return outcome.kind == FileOutcome::Kind::Stopped ? "stopped" : "failed";
}

// The JSON "reason" word is empty for Done and Stopped. Both encoder kinds share "encoder-failed".
const char *ReasonWord(FileOutcome::Kind kind)
{
    using Kind = FileOutcome::Kind;
    switch (kind) {
    case Kind::Done:
    case Kind::Stopped:
        return "";
    case Kind::TagNotWritten:
        return "tag-not-written";
    case Kind::SourceMissing:
        return "source-missing";
    case Kind::SourceUnreadable:
        return "unreadable";
    case Kind::NoStream:
        return "no-stream";
    case Kind::EncoderFailed:
    case Kind::EncoderNotStarted:
        return "encoder-failed";
    case Kind::TooShort:
        return "too-short";
    case Kind::NoSpace:
        return "no-space";
    case Kind::NotWritable:
        return "not-writable";
    case Kind::ResultNameTooLong:
        return "name-too-long";
    case Kind::SkippedNotSmaller:
        return "not-smaller";
    case Kind::SkippedTooLittleSaving:
        return "too-little-saving";
    case Kind::SkippedExists:
        return "exists";
    case Kind::TargetCollision:
        return "same-target";
    case Kind::TargetIsSource:
        return "target-is-source";
    case Kind::ResultFolderMissing:
        return "no-result-folder";
    case Kind::NotReplaced:
        return "no-trash";
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

// The byte count passes through float, which is enough for display only.
QString SizeText(std::int64_t bytes)
{
    return QString::fromStdString(SizeToText(static_cast<float>(bytes), "."));
}

} // namespace

/// One file of the command line, or one path of it that could not be used.
struct BatchMode::Entry
{
    // item.id is the entry's index in m_entries, and fileFinished and m_reported index by it.
    RunItem item;
    std::int64_t sourceBytes = 0;
    std::int64_t estimate = 0; // of its result; 0 when it has no usable stream
    std::optional<FileOutcome> pathFailure; // set for a path that does not exist or cannot be read
};

BatchMode::BatchMode(BatchOptions options, AppEnvironment environment, std::FILE *out, std::FILE *err)
    : m_options(std::move(options))
    , m_environment(std::move(environment))
    , m_out(out)
    , m_err(err)
{
    // The progress line uses a carriage return and an erase code, so it is drawn only for text
    // output on a terminal.
    m_terminal = !m_options.json && ::isatty(::fileno(m_out)) == 1;
}

BatchMode::~BatchMode() = default;

int BatchMode::exec()
{
    // Help and version answer before the settings or the encoder are looked at.
    if (m_options.help) {
        print(m_out, QString::fromStdString(BatchUsage()));
        return 0;
    }
    if (m_options.version) {
        print(m_out, QStringLiteral("brimtoller %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    if (m_options.paths.empty()) {
        print(m_err,
            QStringLiteral("brimtoller：没有给出文件或文件夹\n") + QString::fromStdString(BatchUsage()));
        return 2;
    }
    // A dry run never starts the encoder, so it may go on without one.
    if (m_environment.encoder.empty() && !m_options.dryRun) {
        print(m_err,
            QStringLiteral("错误！\n找不到 lame：（") + m_environment.programFolder + QStringLiteral(").\n"));
        return 1;
    }

    // The stored settings come first; each option given overrides one field, and value_or keeps
    // the stored value when the option is absent.
    m_settings = StoredSettings(m_environment.settingsFile);
    m_settings.bitrate = m_options.bitrate.value_or(m_settings.bitrate);
    m_settings.quality = m_options.quality.value_or(m_settings.quality);
    m_settings.channelMode = m_options.channelMode.value_or(m_settings.channelMode);
    if (m_options.priority)
        m_settings.niceValue = NiceValue(*m_options.priority);
    // EncoderJobs is applied to the stored count as well as to a given one.
    m_settings.jobs = EncoderJobs(m_options.jobs.value_or(m_settings.jobs));
    m_settings.keepWholeTag = m_options.keepWholeTag.value_or(m_settings.keepWholeTag);
    // A place given on the command line stands for the stored one.
    if (m_options.into) {
        // --into wins when --replace is also given, since replace is only checked in the else
        // branch.
        m_settings.resultFolder = Absolute(*m_options.into);
        m_settings.replace = false;
    } else if (m_options.replace) {
        m_settings.resultFolder.clear();
        m_settings.replace = true;
        // When replacing, a minimum saving missing from the run settings is taken from the stored
        // MinSaving.
        if (!m_settings.minSaving)
            m_settings.minSaving = StoredMinSaving(m_environment.settingsFile);
    }
    // Replacing a file always keeps its times.
    m_settings.keepTimes = m_settings.keepTimes || m_options.keepTimes || m_settings.replace;
    // Comes after the replace default, so an explicit minimum saving overrides it.
    if (m_options.minSaving)
        m_settings.minSaving = m_options.minSaving;
    // The result folder is checked before any file is looked at.
    if (!m_settings.resultFolder.empty() && !ResultFolderUsable(m_settings.resultFolder)) {
        print(m_err, ResultFolderMessage(PathText(m_settings.resultFolder)) + QLatin1Char('\n'));
        return 1;
    }

    // With no file left, the empty summary still gives 1 when any path failed, and 0 otherwise.
    if (!collect())
        return exitStatus({});
    return m_options.dryRun ? dryRun() : resize();
}

// Turns the command line's paths into entries; false when no file is left to do.
bool BatchMode::collect()
{
    const bool mono = m_settings.channelMode == ChannelMode::Mono;
    int files = 0;
    for (const std::string &argument : m_options.paths) {
        const fs::path path = Absolute(argument);
        struct stat info = {};
        // An unusable path becomes an entry holding only its source. The error number is kept only
        // when the path is unreadable rather than missing.
        if (const int error = PathError(path, info); error != 0) {
            Entry entry;
            entry.item.source = path;
            FileOutcome outcome;
            outcome.kind
                = error == ENOENT ? FileOutcome::Kind::SourceMissing : FileOutcome::Kind::SourceUnreadable;
            outcome.error = error == ENOENT ? 0 : error;
            entry.pathFailure = outcome;
            m_entries.push_back(entry);
            ++m_pathFailures;
            continue;
        }
        // Folders are expanded as a drop on the window's list would expand them.
        std::vector<fs::path> found = ExpandDroppedPaths({ path });
        // The results of a run into a folder are never sources of one.
        if (!m_settings.resultFolder.empty())
            std::erase_if(
                found, [&](const fs::path &file) { return IsInside(file, m_settings.resultFolder); });
        // Earlier results inside a folder stay out unless asked for; a result named itself is taken.
        if (S_ISDIR(info.st_mode) && !m_options.includeResults)
            std::erase_if(found, [](const fs::path &file) { return IsResizedFileName(file.filename()); });
        for (const fs::path &file : found) {
            Entry entry;
            // Provisional: path-failure entries get no id here, so all entries are numbered again
            // below.
            entry.item.id = static_cast<int>(m_entries.size());
            entry.item.source = file;
            entry.item.target = TargetPathOf(file);
            // Estimated as the window estimates a row.
            const FileEstimate estimate = AnalyseFile(
                file, m_settings.bitrate,
                [keep = m_settings.keepWholeTag](
                    const fs::path &source) { return ResultTagBytes(source, keep); },
                mono);
            entry.sourceBytes = estimate.size.sourceBytes;
            entry.item.basis = estimate.basis;
            entry.item.resultTagBytes = estimate.resultTagBytes;
            entry.estimate = estimate.outcome == EstimateOutcome::Estimated ? estimate.size.resultBytes : 0;
            m_entries.push_back(entry);
            ++files;
        }
    }
    // Every entry, path failures included, now has its index as id, which fileFinished and
    // m_reported rely on.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].item.id = static_cast<int>(i);
    placeTargets();
    // Must be sized before the first fileFinished call just below.
    m_reported.assign(m_entries.size(), false);
    // Path failures are reported before any file is resized.
    for (const Entry &entry : m_entries) {
        if (entry.pathFailure) {
            FileOutcome outcome = *entry.pathFailure;
            outcome.id = entry.item.id;
            fileFinished(outcome);
        }
    }
    if (files == 0) {
        // The "no MP3 files" line is shown only when no path failed, so a bad path alone prints
        // just its own failure line.
        if (m_pathFailures == 0)
            print(m_err, QStringLiteral("没有要调整大小的 MP3 文件\n"));
        RunSummary summary;
        summary.failed = m_pathFailures;
        printSummary(summary);
        return false;
    }
    return true;
}

// Where each file's result goes: beside it, below the result folder at its place under the files'
// common folder, or in its own place.
void BatchMode::placeTargets()
{
    // Path failures are left out, so the common root comes from usable files only.
    std::vector<fs::path> sources;
    for (const Entry &entry : m_entries)
        if (!entry.pathFailure)
            sources.push_back(entry.item.source);
    const fs::path root = CommonRoot(sources);
    const FileSystemKind kind = MountInfo::ReadOwn().KindOf(m_settings.resultFolder);
    for (Entry &entry : m_entries) {
        if (entry.pathFailure)
            continue;
        // Replacing writes over the source. With a result folder, the source's place under the
        // root is mirrored there. Otherwise the target stays as TargetPathOf gave it in collect.
        if (m_settings.replace)
            entry.item.target = entry.item.source;
        else if (!m_settings.resultFolder.empty())
            entry.item.target = MirroredTarget(entry.item.source, root, m_settings.resultFolder, kind);
    }
}

// Reports the estimates without starting an encoder, and counts them as a real run would.
int BatchMode::dryRun()
{
    RunSummary summary;
    summary.failed = m_pathFailures;
    for (const Entry &entry : m_entries) {
        if (entry.pathFailure)
            continue;
        FileOutcome outcome;
        outcome.id = entry.item.id;
        outcome.sourceBytes = entry.sourceBytes;
        // An entry with no basis has no usable stream, so it fails as NoStream.
        if (!entry.item.basis) {
            outcome.kind = FileOutcome::Kind::NoStream;
            ++summary.failed;
            fileFinished(outcome);
            continue;
        }
        // The saving is judged on the estimate, which is 0 for a file with no estimate.
        if (m_settings.minSaving && !SavesEnough(entry.sourceBytes, entry.estimate, *m_settings.minSaving)) {
            outcome.kind = FileOutcome::Kind::SkippedNotSmaller;
            ++summary.skipped;
            fileFinished(outcome);
            continue;
        }
        // Only files counted as done add to the byte totals.
        outcome.resultBytes = entry.estimate;
        summary.sourceBytes += entry.sourceBytes;
        summary.resultBytes += entry.estimate;
        ++summary.done;
        fileFinished(outcome);
    }
    // In JSON mode the totals appear only in the summary object.
    if (!m_options.json)
        print(m_out,
            QStringLiteral("总计 %1 个文件：%2 → %3\n")
                .arg(summary.done)
                .arg(SizeText(summary.sourceBytes), SizeText(summary.resultBytes)));
    printSummary(summary);
    return exitStatus(summary);
}

int BatchMode::resize()
{
    std::vector<RunItem> items;
    for (const Entry &entry : m_entries)
        if (!entry.pathFailure)
            items.push_back(entry.item);

    // SIGINT and SIGTERM reach the event loop through a pipe and stop the run as the stop button does.
    if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    ::sigemptyset(&action.sa_mask);
    // SA_RESTART restarts system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Waking the event loop on the read end turns a signal into ordinary Qt work.
    QSocketNotifier signalNotifier(SignalPipe[0], QSocketNotifier::Read);
    connect(&signalNotifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        while (::read(SignalPipe[0], &number, 1) == 1) {
            // The first signal alone decides the exit status.
            if (m_signal == 0)
                m_signal = number;
        }
        // m_run is checked because a signal may arrive before the run is made.
        if (m_run && m_run->isRunning())
            m_run->requestStop();
    });

    m_run = std::make_unique<ResizeRun>(m_environment.encoder);
    // Every encoder runs under this program in its guard mode, so that none outlives it.
    m_run->setGuard(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
    QTimer clock;
    clock.setInterval(1000);
    // The one-second clock drives ResizeRun::tick for as long as the run lasts.
    connect(&clock, &QTimer::timeout, m_run.get(), &ResizeRun::tick);
    connect(m_run.get(), &ResizeRun::progress, this, &BatchMode::showProgress);
    connect(m_run.get(), &ResizeRun::fileFinished, this, &BatchMode::fileFinished);
    connect(m_run.get(), &ResizeRun::stopFailed, this,
        [this] { print(m_err, QStringLiteral("停止处理时发生15次错误，请以后重试：）\n")); });
    int status = 0;
    // status is captured by reference; the handler runs inside exec below while status is still
    // alive.
    connect(m_run.get(), &ResizeRun::finished, this, [&](const RunSummary &runSummary) {
        clock.stop();
        RunSummary summary = runSummary;
        summary.failed += m_pathFailures;
        // Files the run never reached after a stop are reported as stopped, so that each file has its line.
        for (const Entry &entry : m_entries) {
            // Entries already reported, path failures among them, are passed over.
            if (!m_reported[static_cast<std::size_t>(entry.item.id)]) {
                FileOutcome outcome;
                outcome.id = entry.item.id;
                outcome.kind = FileOutcome::Kind::Stopped;
                outcome.sourceBytes = entry.sourceBytes;
                ++summary.stopped;
                fileFinished(outcome);
            }
        }
        if (runSummary.ending == RunSummary::Ending::EncoderNotStarted)
            print(m_err, EncoderStartFailedMessage() + QLatin1Char('\n'));
        printSummary(summary);
        status = exitStatus(summary);
        // Ends the event loop started below, which then lets resize return status.
        QCoreApplication::exit(status);
    });
    // The clock and the run start before the loop, and their signals are handled once exec runs.
    clock.start();
    m_run->start(std::move(items), m_settings);
    QCoreApplication::exec();
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    return status;
}

// Called both for ResizeRun's signals and directly. A repeated id is ignored, and m_filesEnded
// counts the ends for the progress line.
void BatchMode::fileFinished(const FileOutcome &outcome)
{
    const Entry &entry = m_entries[static_cast<std::size_t>(outcome.id)];
    if (m_reported[static_cast<std::size_t>(outcome.id)])
        return;
    m_reported[static_cast<std::size_t>(outcome.id)] = true;
    ++m_filesEnded;
    report(entry, outcome,
        OutcomeMessage(outcome, PathText(entry.item.source),
            entry.item.target.empty() ? QString() : PathText(entry.item.target)));
}

void BatchMode::report(const Entry &entry, const FileOutcome &outcome, const QString &message)
{
    clearProgressLine();
    if (!message.isEmpty())
        print(m_err, message + QLatin1Char('\n'));
    // The outcome's byte count is preferred, and the entry's own figure is used when the outcome
    // has none.
    const std::int64_t sourceBytes = outcome.sourceBytes != 0 ? outcome.sourceBytes : entry.sourceBytes;
    // A dry run's files done are its estimates.
    const bool estimated = m_options.dryRun && outcome.done();
    if (m_options.json) {
        QJsonObject object { { "source", PathText(entry.item.source) },
            { "target", PathText(entry.item.target) },
            { "outcome", estimated ? "estimated" : OutcomeWord(outcome) },
            { "reason", ReasonWord(outcome.kind) }, { "sourceBytes", static_cast<double>(sourceBytes) },
            { "resultBytes", static_cast<double>(outcome.resultBytes) }, { "seconds", outcome.seconds },
            { "message", message } };
        // A source name that is not UTF-8 also gets its raw bytes in Base64 under "sourceRaw", so
        // a reader can recover the exact name.
        bool utf8 = true;
        PathText(entry.item.source, &utf8);
        if (!utf8)
            object.insert("sourceRaw",
                QString::fromLatin1(QByteArray::fromStdString(entry.item.source.native()).toBase64()));
        print(m_out,
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
        return;
    }
    QString line;
    // The estimated case is tested before done, since a dry run's done files are estimates.
    if (estimated)
        line = QStringLiteral("预计  %1  %2 → %3")
                   .arg(PathText(entry.item.source), SizeText(sourceBytes), SizeText(outcome.resultBytes));
    else if (outcome.done())
        line = QStringLiteral("完成  %1  %2 → %3")
                   .arg(PathText(entry.item.source), SizeText(sourceBytes), SizeText(outcome.resultBytes));
    else if (outcome.kind == FileOutcome::Kind::Stopped)
        line = QStringLiteral("已停止  %1").arg(PathText(entry.item.source));
    else if (outcome.skipped())
        line = QStringLiteral("跳过  %1  %2").arg(PathText(entry.item.source), SizeText(sourceBytes));
    else
        line = QStringLiteral("失败  %1  %2").arg(PathText(entry.item.source), SizeText(sourceBytes));
    print(m_out, line + QLatin1Char('\n'));
}

void BatchMode::showProgress(const RunProgressReport &report)
{
    if (!m_terminal)
        return;
    // The total counts path failures too, as m_filesEnded does.
    const int total = static_cast<int>(m_entries.size());
    // "\r\033[K" goes back to the line's start and erases it, so each update overwrites the last
    // one.
    print(m_out,
        QStringLiteral("\r\033[K%1 / %2  %3%  逝去时间：%4  预计时间：%5")
            .arg(m_filesEnded)
            .arg(total)
            .arg(report.totalPercent)
            .arg(FormatHms(report.elapsedSeconds), FormatHms(report.estimatedSeconds)));
    m_progressLine = true;
}

// Called before any other output, so that a line never lands on the end of the progress line.
void BatchMode::clearProgressLine()
{
    if (!m_progressLine)
        return;
    print(m_out, QStringLiteral("\r\033[K"));
    m_progressLine = false;
}

void BatchMode::printSummary(const RunSummary &summary)
{
    clearProgressLine();
    if (!m_options.json) {
        print(m_out, RunSummaryText(summary) + QLatin1Char('\n'));
        return;
    }
    // "summary": true sets this object apart from the per-file objects on the same stream.
    const QJsonObject object { { "summary", true }, { "done", summary.done }, { "skipped", summary.skipped },
        { "failed", summary.failed }, { "sourceBytes", static_cast<double>(summary.sourceBytes) },
        { "resultBytes", static_cast<double>(summary.resultBytes) }, { "seconds", summary.seconds } };
    print(m_out, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

// Text is written as UTF-8 and flushed at once, so lines on stdout and stderr appear in the order
// they were printed.
void BatchMode::print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM (15).
int BatchMode::exitStatus(const RunSummary &summary) const
{
    if (m_signal == SIGINT)
        return 130;
    if (m_signal == SIGTERM)
        return 143;
    return summary.failed > 0 || m_pathFailures > 0 ? 1 : 0;
}

int BatchMain(int argc, char **argv)
{
    // The raw bytes of the arguments: a file name need not be valid UTF-8.
    std::vector<std::string> arguments;
    // Copied from argv[2], past "--batch", before QCoreApplication can take its own options out of
    // argv.
    for (int i = 2; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brimtoller"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIM_VERSION));
    const ParsedBatchOptions parsed = ParseBatchOptions(arguments);
    // Bad options exit with 2, the same status as giving no paths.
    if (!parsed.error.empty()) {
        const QByteArray text = QByteArray::fromStdString(
            "brimtoller：" + parsed.error + "\n（brimtoller --batch --help 显示用法）\n");
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        return 2;
    }
    BatchMode batch(parsed.options, DetectEnvironment());
    return batch.exec();
}
