#pragma once

#include "EncoderProcess.h"
#include "RunState.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>

class RunView;

/// One run over the checked rows of the file list: for each file the encoder makes the result,
/// the growth of the result shows the progress, and the source's tags go onto the finished result.
///
/// The run is driven by the event loop on the GUI thread: the encoder's signals and a poll every
/// 300 ms. Between two steps the window handles its input, so it can ask the run to stop
/// (RunState::StopRequested), which the run sees at its next check.
class ResizeRun : public QObject
{
    Q_OBJECT
public:
    /// Free bytes the user may use in the file system holding `folder`; 0 when that is unknown.
    using DiskFree = std::function<std::uint64_t(const std::filesystem::path &folder)>;

    static constexpr int PollMilliseconds = 300;

    ResizeRun(RunView &view, RunState &state, std::filesystem::path encoder, QObject *parent = nullptr);
    ~ResizeRun() override;

    void setDiskFree(DiskFree diskFree) { m_diskFree = std::move(diskFree); }

    /// Starts the run once the event loop next turns.
    void begin();
    /// Ends the run at once, silently: the program is closing. The encoder is killed.
    void stopNow();

    static std::uint64_t DiskFreeBytes(const std::filesystem::path &folder);
    /// The folder at which the file system holding `path` is mounted.
    static std::filesystem::path MountPointOf(const std::filesystem::path &path);

private:
    enum class Phase { Idle, Starting, Encoding, Stopping, Ended };

    void nextRow();
    void beginFile();
    void reportStartFailure();
    void onStarted();
    void onFinished(bool ok);
    void onStopTimedOut();
    void poll();
    bool checkStop();
    void finishFile(bool ok);
    void finish(bool completed);
    void warnAboutFile(const QString &text);

    RunView &m_view;
    RunState &m_state;
    std::filesystem::path m_encoder;
    DiskFree m_diskFree = &ResizeRun::DiskFreeBytes;
    EncoderProcess m_process;
    QTimer m_pollTimer;

    Phase m_phase = Phase::Idle;
    int m_row = 0;
    QString m_source;
    QString m_target;
    std::int64_t m_sourceSize = 0;
    std::int64_t m_previousSize = 0;
    bool m_encoderEnded = false;
    bool m_encoderOk = false;
};
