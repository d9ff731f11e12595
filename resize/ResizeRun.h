#pragma once

#include "RunState.h"
#include "RunView.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// A run over the checked rows of the file list: for each file an encoder makes the result, the
/// growth of the results shows the progress, and the source's tags go onto each finished result.
///
/// The run is driven by the event loop on the GUI thread: the encoders' signals and a poll every
/// 300 ms. Up to `RunChoices::jobs` encoders run at once; rows start in list order. Between two
/// steps the window handles its input, so it can ask the run to stop, which the run carries out at
/// once. The run owns its state: the window asks `isRunning()` and never writes it.
class ResizeRun : public QObject
{
    Q_OBJECT
public:
    /// Free bytes the user may use in the file system holding `folder`; nothing when that is unknown.
    using DiskFree = std::function<std::optional<std::uint64_t>(const std::filesystem::path &folder)>;

    static constexpr int PollMilliseconds = 300;

    ResizeRun(RunView &view, std::filesystem::path encoder, QObject *parent = nullptr);
    ~ResizeRun() override;

    void setDiskFree(DiskFree diskFree) { m_diskFree = std::move(diskFree); }

    bool isRunning() const { return m_state.Running; }
    const RunState &state() const { return m_state; }

    /// Starts a run over the view's rows; the first file begins once the event loop next turns.
    /// False, with nothing done, while a run is going on.
    bool start();
    /// Asks the run to stop: every encoder is ended and the run returns. Files whose encoder has
    /// already ended are finished normally first.
    void requestStop();
    /// While held, no new file starts (the window asks the user a question about the run).
    void setStartsHeld(bool held);
    /// Ends the run at once and silently, because the program is closing: every encoder is killed.
    void abort();

    /// The encoders running now, for tests that must see them go.
    std::vector<qint64> encoderProcessIds() const;

    static std::optional<std::uint64_t> DiskFreeBytes(const std::filesystem::path &folder);
    /// The folder at which the file system holding `path` is mounted.
    static std::filesystem::path MountPointOf(const std::filesystem::path &path);

private:
    struct Job;
    enum class Ending {
        None, // rows are still being started
        Stop, // the user asked to stop: every encoder is ended
        Drain, // no new file starts; the running ones finish, then the run ends as a stopped one
        Failure, // an encoder could not be started: every encoder is ended, the run ends at once
    };

    void schedulePump();
    void pump();
    bool step();
    bool startNextFile();
    bool beginFile(int row, const QString &source);
    void finishJob(Job &job);
    void measure(Job &job);
    void showProgress();
    void endEveryEncoder();
    void finish(bool completed);
    void warnAboutFile(const QString &text);

    RunView &m_view;
    std::filesystem::path m_encoder;
    DiskFree m_diskFree = &ResizeRun::DiskFreeBytes;
    QTimer m_pollTimer;
    RunState m_state;
    RunChoices m_choices;

    std::vector<std::unique_ptr<Job>> m_jobs; // the files being encoded, in the order they started
    std::uint64_t m_startedJobs = 0;
    int m_nextRow = 0;
    bool m_rowsLeft = true;
    bool m_rowPrepared = false; // the window has had its turn before the next file begins
    bool m_startsHeld = false;
    Ending m_ending = Ending::None;
    bool m_pumping = false;
    bool m_pumpAgain = false;
    bool m_pumpScheduled = false;
};
