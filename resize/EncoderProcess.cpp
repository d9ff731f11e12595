#include "EncoderProcess.h"
#include "EncoderGuard.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds DefaultStopTimeout { 3000 };
// Collecting the exit status of a child that has been sent SIGKILL takes a few milliseconds; the
// limit only guards against a child stuck in the kernel.
constexpr int ReapMilliseconds = 5000;
// A guard says one short line.
constexpr qsizetype ReportLimit = 64;

QString DecodeName(const std::string &name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// A program named without a folder, looked up on PATH here, as QProcess would do it.
std::string ProgramPath(const std::string &program)
{
    if (program.empty() || program.find('/') != std::string::npos)
        return program;
    const QString found = QStandardPaths::findExecutable(DecodeName(program));
    return found.isEmpty() ? program : QFile::encodeName(found).toStdString();
}

// QProcess hands its arguments over as UTF-8 text, which cannot carry a file name that is not UTF-8
// (a Latin-1 "caf\xe9.mp3" would arrive as "caf\xef\xbf\xbd.mp3"), so the child runs the program
// with their bytes itself. Made before the fork: the child only reads it.
struct ExactExec
{
    ExactExec(std::string programPath, std::vector<std::string> arguments)
        : program(std::move(programPath))
        , words(std::move(arguments))
    {
        words.insert(words.begin(), program);
        for (std::string &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }

    std::string program;
    std::vector<std::string> words;
    std::vector<char *> argv;
};

} // namespace

EncoderProcess::EncoderProcess(QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
{
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(DefaultStopTimeout);

    connect(m_process, &QProcess::started, this, &EncoderProcess::onStarted);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &EncoderProcess::onGuardReport);
    connect(m_process, &QProcess::readyReadStandardError, this, &EncoderProcess::onStandardError);
    connect(m_process, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) { onErrorOccurred(error); });
    connect(m_process, &QProcess::finished, this,
        [this](int exitCode, QProcess::ExitStatus status) { onFinished(exitCode, status); });
    connect(&m_stopTimer, &QTimer::timeout, this, &EncoderProcess::onStopTimeout);
}

EncoderProcess::~EncoderProcess()
{
    m_process->disconnect(this);
    if (m_process->state() == QProcess::NotRunning)
        return;
    // The guard ends and reaps the encoder's group before it exits itself.
    if (m_guarded) {
        m_process->terminate();
        if (m_process->waitForFinished(ReapMilliseconds))
            return;
    }
    m_process->kill();
    m_process->waitForFinished(ReapMilliseconds);
}

bool EncoderProcess::start(const std::filesystem::path &program, const std::vector<std::string> &arguments,
    int niceValue, const ChildFiles &files)
{
    if (m_active || m_process->state() != QProcess::NotRunning)
        return false;

    const pid_t parent = ::getpid();
    const bool guarded = !m_guard.empty();
    std::vector<std::string> list = arguments;
    if (guarded) {
        // The guard runs the encoder as named, so a bare name is looked up here.
        list = EncoderGuardArguments(parent, niceValue, ProgramPath(program.string()), arguments);
    }
    const auto exec
        = std::make_shared<const ExactExec>(ProgramPath((guarded ? m_guard : program).string()), list);
    QStringList decoded;
    decoded.reserve(static_cast<qsizetype>(list.size()));
    for (const std::string &argument : list)
        decoded.append(DecodeName(argument));

    // Runs in the child between fork and exec, so only async-signal-safe calls.
    m_process->setChildProcessModifier([guarded, parent, niceValue, files, exec] {
        // A guard ties itself to this program and sets the nice value of the encoder alone.
        if (!guarded) {
            // The kernel kills the encoder when the thread that started it ends, so no encoder goes
            // on writing after the program has gone, whether it quit, crashed or was killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127); // the program died before the request above was in place
        }
        // A group of its own: Ctrl+C at a terminal reaches the program alone, which then ends its
        // encoders as a stop does, instead of every encoder dying on its own as a failure.
        ::setpgid(0, 0);
        // Lowering the nice value needs a privilege most users lack; the encoder then simply runs
        // at the program's own priority, which is no reason to refuse the file.
        if (!guarded)
            ::setpriority(PRIO_PROCESS, 0, niceValue);
        // The standard input QProcess has set up (/dev/null) gives way to the file; a guard hands
        // it on to the encoder, position and all.
        if (files.standardInput >= 0 && ::dup2(files.standardInput, STDIN_FILENO) < 0)
            ::_exit(127);
        // Every descriptor of this program is closed on exec; this one stays open across it, and
        // across the guard's.
        if (files.inherited >= 0) {
            const int flags = ::fcntl(files.inherited, F_GETFD);
            if (flags < 0 || ::fcntl(files.inherited, F_SETFD, flags & ~FD_CLOEXEC) < 0)
                ::_exit(127);
        }
        // Only returns when the program cannot be run; QProcess then fails the same way and tells.
        ::execv(exec->program.c_str(), exec->argv.data());
    });
    // A guard reports on its standard output; the encoder's own goes nowhere.
    m_process->setStandardOutputFile(guarded ? QString() : QProcess::nullDevice());
    m_process->setProgram(DecodeName(guarded ? m_guard.string() : program.string()));
    m_process->setArguments(decoded);
    m_program = DecodeName(program.string());
    m_report.clear();
    m_errorLine.clear();
    m_guarded = guarded;
    m_announced = false;
    m_encoderGroup = 0;
    m_startError = 0;
    m_active = true;
    m_stopping = false;
    m_inStart = true;
    // Open for reading: the guard's report and the encoder's standard error come through pipes.
    m_process->start(QIODevice::ReadOnly);
    m_inStart = false;
    return true;
}

bool EncoderProcess::terminate()
{
    if (!m_active)
        return false;
    if (!m_stopping) {
        m_stopping = true;
        m_stopTimer.start();
    }
    killChild();
    return true;
}

qint64 EncoderProcess::pid() const
{
    return m_process->processId();
}

qint64 EncoderProcess::encoderGroup() const
{
    if (!m_active)
        return 0;
    return m_guarded ? m_encoderGroup : pid();
}

QString EncoderProcess::lastErrorLine() const
{
    const std::string line = m_errorLine.text();
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size()));
}

void EncoderProcess::killChild()
{
    // Killed outright, a guard would leave the encoder's group running; asked to end, it ends the
    // group first.
    if (m_guarded)
        m_process->terminate();
    else
        m_process->kill();
}

void EncoderProcess::onStarted()
{
    // A guard runs; whether the encoder does is in its report.
    if (!m_guarded)
        announceStart();
}

void EncoderProcess::onGuardReport()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (!m_guarded || m_report.contains('\n'))
        return;
    m_report += bytes.left(ReportLimit);
    const qsizetype end = m_report.indexOf('\n');
    if (end < 0)
        return;
    const GuardReport report
        = ParseGuardReport(std::string_view(m_report.constData(), static_cast<std::size_t>(end)));
    if (report.kind == GuardReport::Kind::Running) {
        m_encoderGroup = report.value;
        announceStart();
    } else if (report.kind == GuardReport::Kind::Failed) {
        m_startError = static_cast<int>(report.value);
    }
}

void EncoderProcess::onStandardError()
{
    const QByteArray bytes = m_process->readAllStandardError();
    m_errorLine.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void EncoderProcess::announceStart()
{
    if (!m_active || m_announced)
        return;
    m_announced = true;
    emit started();
}

void EncoderProcess::onErrorOccurred(int error)
{
    // A crash is followed by finished(), which reports it; other errors concern the channels, which
    // are not connected to this program.
    if (error != QProcess::FailedToStart || !m_active)
        return;
    if (m_inStart) {
        // Some failures (no program, no resources to fork) are reported from inside start();
        // hand them to the caller from the event loop like every other outcome.
        QMetaObject::invokeMethod(
            this, [this, error] { onErrorOccurred(error); }, Qt::QueuedConnection);
        return;
    }
    const bool stopping = m_stopping;
    end();
    if (stopping)
        emit stopped();
    else
        emit startFailed(m_process->errorString());
}

void EncoderProcess::onFinished(int exitCode, int exitStatus)
{
    if (!m_active)
        return;
    // QProcess has read the pipes before it reports the end; anything left is taken here.
    onGuardReport();
    onStandardError();
    if (!m_stopping && m_startError == 0)
        announceStart(); // a child that ended before a guard's report, as one whose input would not open
    const bool stopping = m_stopping;
    const int startError = m_startError;
    end();
    if (stopping) {
        emit stopped();
    } else if (startError != 0) {
        emit startFailed(
            QStringLiteral("%1: %2").arg(m_program, QString::fromLocal8Bit(std::strerror(startError))));
    } else {
        emit finished(exitStatus == QProcess::NormalExit && exitCode == 0);
    }
}

void EncoderProcess::onStopTimeout()
{
    if (!m_stopping)
        return;
    m_stopping = false;
    emit stopTimedOut();
}

void EncoderProcess::end()
{
    m_active = false;
    m_stopping = false;
    m_stopTimer.stop();
}
