#pragma once

#include "FileWork.h"
#include "RunData.h"
#include "RunState.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// A run over a list of files: for each file an encoder makes the result, the growth of the
/// results shows the progress, and the source's tags go onto each finished result.
///
/// It is given all its input once, by `start`, and reports through its signals; it knows nothing of
/// who shows them. The run is driven by the event loop on the thread that lives as long as the
/// program: the encoders' signals and a poll every 300 ms. Up to `RunSettings::jobs` encoders run at
/// once; items start in the order given. Each file's source is read before its encoder starts, and its
/// result checked, tagged and put in place after, on a worker thread (see FileWork), so that a file of
/// many gigabytes never holds up the event loop. Between two steps the event loop turns, so a front end
/// can ask the run to stop, which the run carries out at once, a walk over a source included. A slot may open
/// a modal box: what happens meanwhile is handled when it returns, and signals never nest.
class ResizeRun : public QObject
{
    Q_OBJECT
public:
    /// Free bytes the user may use in the file system holding `folder`; nothing when that is unknown.
    using DiskFree = std::function<std::optional<std::uint64_t>(const std::filesystem::path &folder)>;

    static constexpr int PollMilliseconds = 300;

    explicit ResizeRun(std::filesystem::path encoder, QObject *parent = nullptr);
    ~ResizeRun() override;

    using ResultStep = ::ResultStep;
    using StepHook = std::function<void(int id, ResultStep step)>;

    void setDiskFree(DiskFree diskFree) { m_diskFree = std::move(diskFree); }
    /// Calls `hook` at each ResultStep of each file (for tests); TagsDue and NameDue come from the
    /// worker thread.
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }
    /// Writes every result into a named file in a private folder, as on a file system without
    /// unnamed files (for tests).
    void setPrivateTemporaries(bool always) { m_privateTemporaries = always; }
    /// Runs the encoders through `guard` (see EncoderProcess::setGuard); empty: directly.
    void setGuard(std::filesystem::path guard) { m_guard = std::move(guard); }

    bool isRunning() const { return m_state.Running; }
    const RunState &state() const { return m_state; }
    /// Seconds counted by `tick` since the run began.
    int elapsedSeconds() const { return m_elapsed; }

    /// Starts a run over `items`; the first file begins once the event loop next turns. False, with
    /// nothing done, while a run is going on.
    bool start(std::vector<RunItem> items, const RunSettings &settings);
    /// One second of the run's clock has passed; nothing while no run goes on.
    void tick();
    /// Asks the run to stop: every encoder is ended and the run returns. Files whose encoder has
    /// already ended are finished normally first.
    void requestStop();
    /// While held, no new file starts (the front end asks the user a question about the run).
    void setStartsHeld(bool held);
    /// Ends the run at once and silently, because the program is closing: every encoder is killed.
    void abort();

    /// The encoders running now, for tests that must see them go.
    std::vector<qint64> encoderProcessIds() const;

    static std::optional<std::uint64_t> DiskFreeBytes(const std::filesystem::path &folder);
    /// The folder at which the file system holding `path` is mounted.
    static std::filesystem::path MountPointOf(const std::filesystem::path &path);

signals:
    /// The encoder of an item runs.
    void fileStarted(int id);
    void progress(const RunProgressReport &report);
    /// An item has been dealt with, one way or another.
    void fileFinished(const FileOutcome &outcome);
    /// A stop the encoders did not obey in time: the run goes on as if no stop had been asked.
    void stopFailed();
    /// The run has returned, whichever way it ended.
    void finished(const RunSummary &summary);

private:
    struct Job;
    enum class Ending {
        None, // items are still being started
        Stop, // the user asked to stop: every encoder is ended
        Drain, // no new file starts; the running ones finish, then the run ends as a stopped one
        Failure, // an encoder could not be started: every encoder is ended, the run ends at once
    };

    void schedulePump();
    void pump();
    bool step();
    bool startNextFile();
    void beginFile(const RunItem &item);
    void startEncoder(std::unique_ptr<Job> job);
    void finishEncoding(Job &job);
    std::unique_ptr<Job> takeJob(std::vector<std::unique_ptr<Job>>::iterator at);
    void measure(Job &job);
    void reach(const Job &job, ResultStep step) const;
    void showProgress();
    void endEveryEncoder();
    void finish();
    void report(FileOutcome outcome);
    FileOutcome outcomeOf(const RunItem &item, FileOutcome::Kind kind) const;

    std::filesystem::path m_encoder;
    std::filesystem::path m_guard;
    DiskFree m_diskFree = &ResizeRun::DiskFreeBytes;
    StepHook m_stepHook;
    bool m_privateTemporaries = false;
    QTimer m_pollTimer;
    RunState m_state;
    RunSettings m_settings;
    std::vector<RunItem> m_items;
    QFutureWatcher<std::vector<bool>> m_opening; // readies the run's folders, then gives m_collides
    std::vector<bool> m_collides; // by item: an earlier item has the same target
    std::size_t m_next = 0; // the next item to start
    float m_outputTotal = 1.0f; // what the encoders' outputs of the estimated items grow to
    int m_elapsed = 0;
    RunSummary m_summary;

    std::vector<std::unique_ptr<Job>> m_jobs; // the files being encoded, in the order they started
    bool m_itemPrepared = false; // the event loop has turned before the next file begins
    bool m_startsHeld = false;
    Ending m_ending = Ending::None;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    bool m_pumpScheduled = false;
};
