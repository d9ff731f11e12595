#pragma once

#include "LastLine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class QProcess;

/// Open files of this program a child is given. They are borrowed: they must stay open only while
/// `start` runs.
struct ChildFiles
{
    /// Its standard input, read from the description's position on; -1: /dev/null.
    int standardInput = -1;
    /// A file it inherits under the same number, so that it can name it "/dev/fd/N"; -1: none.
    int inherited = -1;
};

/// Runs one encoder process at a time, driven by the event loop.
///
/// The child reads nothing unless told to (standard input is /dev/null), its standard output is discarded,
/// the last line of its standard error is kept, it runs at the nice value given to `start`, and it is killed
/// when this program ends, however it ends. With a guard (`setGuard`) that holds for every process the
/// encoder starts in its process group, as those of an encoder that is a wrapper script. Every signal is
/// emitted from the event loop, never from inside `start` or `terminate`. For each accepted `start` exactly
/// one of `startFailed`, `finished` or `stopped` follows; `started` comes before `finished`, and before
/// `stopped` when the program had got as far as running.
///
/// Create and use it on the thread that lives as long as the program (the GUI thread): the child
/// is tied to the life of the thread that started it.
class EncoderProcess : public QObject
{
    Q_OBJECT

public:
    explicit EncoderProcess(QObject *parent = nullptr);
    /// Kills and reaps a child that still runs; no signal is emitted.
    ~EncoderProcess() override;

    /// Runs each following encoder through `guard`, a program that RunEncoderGuard runs when called with
    /// EncoderGuardOption (this program itself): a stop, the destructor, a failure and the death of this
    /// program then end the encoder's whole process group. Empty: the encoder is this object's own child,
    /// and only it is killed.
    void setGuard(std::filesystem::path guard) { m_guard = std::move(guard); }

    /// Starts `program` with `arguments` (handed over as they are, no shell) at `niceValue`.
    /// A nice value below the current one is left at the current one where the system refuses it.
    /// The child gets `files` (with a guard, the encoder does); when they cannot be handed over, the
    /// child exits with code 127 before the program runs.
    /// False, with nothing done, while the previous process has not ended.
    bool start(const std::filesystem::path &program, const std::vector<std::string> &arguments, int niceValue,
        const ChildFiles &files = {});

    /// Kills the running process without waiting for it. True when a process was running: `stopped`
    /// follows once it is gone, or `stopTimedOut` when it is still there after the stop time-out.
    /// False, and no signal, when no process runs.
    bool terminate();

    /// True from an accepted `start` until its ending signal has been emitted.
    bool isRunning() const { return m_active; }
    /// The process id of the running child (the guard, where there is one), 0 when there is none.
    qint64 pid() const;
    /// The encoder's process group, which it leads, so also its process id: known from `started` on
    /// while it runs, 0 otherwise.
    qint64 encoderGroup() const;
    /// The last non-empty line the encoder wrote to its standard error, trimmed; complete once
    /// `finished` has been emitted, reset by `start`.
    QString lastErrorLine() const;

    /// How long `terminate` waits for the process to be gone before it reports `stopTimedOut`.
    void setStopTimeout(std::chrono::milliseconds timeout) { m_stopTimer.setInterval(timeout); }

signals:
    /// The program is running.
    void started();
    /// The program could not be run (missing, not executable, ...); `reason` is for a log.
    void startFailed(const QString &reason);
    /// The process has ended by itself; `ok` only for a normal exit with code 0. A non-zero exit or a
    /// death by a signal means the encoder's output is incomplete.
    void finished(bool ok);
    /// The process has ended after `terminate`.
    void stopped();
    /// `terminate` did not end the process within the stop time-out. It is treated as running again:
    /// when it ends later, `finished` reports it, and `terminate` may be called again.
    void stopTimedOut();

protected:
    /// Kills the child, or asks its guard to end the encoder's group. Tests replace it to stand for a
    /// process that does not die.
    virtual void killChild();

private:
    void onStarted();
    void onGuardReport();
    void onStandardError();
    void announceStart();
    void onErrorOccurred(int error);
    void onFinished(int exitCode, int exitStatus);
    void onStopTimeout();
    void end();

    QProcess *m_process;
    std::filesystem::path m_guard;
    QString m_program; // the encoder, for the text of a failed start
    QByteArray m_report; // what the guard has said so far
    LastLine m_errorLine;
    QTimer m_stopTimer;
    bool m_active = false; // a start was accepted and its ending signal is still due
    bool m_stopping = false; // terminate was called and its outcome is still due
    bool m_inStart = false; // inside QProcess::start, which reports some failures at once
    bool m_guarded = false; // the running child is a guard
    bool m_announced = false; // `started` has been emitted for this start
    qint64 m_encoderGroup = 0; // reported by the guard
    int m_startError = 0; // the errno of the encoder's failed start, reported by the guard
};
