#include "EncoderProcess.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds DefaultStopTimeout { 3000 };
// Collecting the exit status of a child that has been sent SIGKILL takes a few milliseconds; the
// limit only guards against a child stuck in the kernel.
constexpr int ReapMilliseconds = 5000;

} // namespace

EncoderProcess::EncoderProcess(QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
{
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_stopTimer.setSingleShot(true);
    m_stopTimer.setInterval(DefaultStopTimeout);

    connect(m_process, &QProcess::started, this, &EncoderProcess::onStarted);
    connect(m_process, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) { onErrorOccurred(error); });
    connect(m_process, &QProcess::finished, this,
        [this](int exitCode, QProcess::ExitStatus status) { onFinished(exitCode, status); });
    connect(&m_stopTimer, &QTimer::timeout, this, &EncoderProcess::onStopTimeout);
}

EncoderProcess::~EncoderProcess()
{
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(ReapMilliseconds);
    }
}

bool EncoderProcess::start(const std::filesystem::path &program, const std::vector<std::string> &arguments,
    int niceValue, const std::optional<StandardInput> &input)
{
    if (m_active || m_process->state() != QProcess::NotRunning)
        return false;

    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string &argument : arguments)
        list.append(QFile::decodeName(QByteArray::fromStdString(argument)));

    // Runs in the child between fork and exec, so only async-signal-safe calls.
    const pid_t parent = ::getpid();
    const std::string inputFile = input ? input->file.string() : std::string();
    const off_t inputOffset = input ? static_cast<off_t>(input->offset) : 0;
    m_process->setChildProcessModifier([parent, niceValue, inputFile, inputOffset] {
        // The kernel kills the encoder when the thread that started it ends, so no encoder goes on
        // writing after the program has gone, whether it quit, crashed or was killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127); // the program died before the request above was in place
        // A group of its own: Ctrl+C at a terminal reaches the program alone, which then ends its
        // encoders as a stop does, instead of every encoder dying on its own as a failure.
        ::setpgid(0, 0);
        // Lowering the nice value needs a privilege most users lack; the encoder then simply runs
        // at the program's own priority, which is no reason to refuse the file.
        ::setpriority(PRIO_PROCESS, 0, niceValue);
        // The standard input QProcess has set up (/dev/null) gives way to the file.
        if (!inputFile.empty()) {
            const int fd = ::open(inputFile.c_str(), O_RDONLY | O_NOCTTY);
            if (fd < 0 || ::lseek(fd, inputOffset, SEEK_SET) != inputOffset || ::dup2(fd, STDIN_FILENO) < 0)
                ::_exit(127);
            ::close(fd);
        }
    });
    m_process->setProgram(QFile::decodeName(QByteArray::fromStdString(program.string())));
    m_process->setArguments(list);
    m_active = true;
    m_stopping = false;
    m_inStart = true;
    m_process->start(QIODevice::NotOpen);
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

void EncoderProcess::killChild()
{
    m_process->kill();
}

void EncoderProcess::onStarted()
{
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
    const bool stopping = m_stopping;
    end();
    if (stopping)
        emit stopped();
    else
        emit finished(exitStatus == QProcess::NormalExit && exitCode == 0);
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
