#include "EncoderProcess.h"
#include "EncoderOptions.h"

#include "TempDir.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int WaitMs = 5000;
const fs::path Shell = "/bin/sh";
// `exec` makes the shell's own process the one that runs the command.
const std::vector<std::string> Sleep30 { "-c", "exec sleep 30" };

/// Fields of /proc/<pid>/stat that the tests read.
struct ProcStat
{
    char state = '?';
    int nice = 0;
};

std::optional<ProcStat> ReadStat(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // "pid (name) state ..." where the name may hold blanks and parentheses; field 3 is the state
    // and field 19 the nice value.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    if (values.size() < 17)
        return std::nullopt;
    return ProcStat { values[0][0], std::stoi(values[16]) };
}

/// True when no process of that id lives any more (reaped, or a zombie waiting for its reaper).
bool IsGone(qint64 pid)
{
    const auto stat = ReadStat(pid);
    return !stat || stat->state == 'Z' || stat->state == 'X';
}

/// The nice value a child gets when it asks for `wanted`: the wanted one if this system lets the
/// test's own children set it, otherwise the one it inherits.
int ExpectedNice(int wanted)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setpriority(PRIO_PROCESS, 0, wanted) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return wanted;
    errno = 0;
    return ::getpriority(PRIO_PROCESS, 0);
}

/// Spies on every signal of an EncoderProcess.
struct Spies
{
    explicit Spies(EncoderProcess &process)
        : started(&process, &EncoderProcess::started)
        , startFailed(&process, &EncoderProcess::startFailed)
        , finished(&process, &EncoderProcess::finished)
        , stopped(&process, &EncoderProcess::stopped)
        , stopTimedOut(&process, &EncoderProcess::stopTimedOut)
    { }

    int total() const
    {
        return int(started.count() + startFailed.count() + finished.count() + stopped.count()
            + stopTimedOut.count());
    }

    QSignalSpy started;
    QSignalSpy startFailed;
    QSignalSpy finished;
    QSignalSpy stopped;
    QSignalSpy stopTimedOut;
};

// ---- How a process ends ----

struct EndingCase
{
    const char *name;
    const char *script;
    bool ok;
};

void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncoderEndingTest : public testing::TestWithParam<EndingCase>
{
};

TEST_P(EncoderEndingTest, ReportsSuccessOnlyForExitCodeZero)
{
    const EndingCase &c = GetParam();
    EncoderProcess process;
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, { "-c", c.script }, 0));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(spies.total(), 0) << "no signal from inside start()";

    ASSERT_TRUE(spies.finished.wait(WaitMs)) << "the process did not end";
    EXPECT_EQ(spies.started.count(), 1);
    ASSERT_EQ(spies.finished.count(), 1);
    EXPECT_EQ(spies.finished.at(0).at(0).toBool(), c.ok);
    EXPECT_EQ(spies.startFailed.count() + spies.stopped.count() + spies.stopTimedOut.count(), 0);
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(process.terminate()) << "nothing left to stop";
}

// "cat" copies its standard input until it ends: it ends at once only when that input is empty.
INSTANTIATE_TEST_SUITE_P(Scripts, EncoderEndingTest,
    testing::Values(EndingCase { "ExitZero", "exit 0", true }, EndingCase { "ExitThree", "exit 3", false },
        EndingCase { "KilledBySignal", "kill -SEGV $$", false },
        EndingCase { "EmptyStandardInput", "exec cat", true }),
    [](const testing::TestParamInfo<EndingCase> &info) { return info.param.name; });

// ---- Programs that cannot be run ----

enum class Program { Missing, NotExecutable, Folder, Empty };

struct StartFailureCase
{
    const char *name;
    Program program;
};

void PrintTo(const StartFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncoderStartFailureTest : public testing::TestWithParam<StartFailureCase>
{
};

TEST_P(EncoderStartFailureTest, ReportsStartFailedOnly)
{
    TempDir dir;
    fs::path program;
    switch (GetParam().program) {
    case Program::Missing:
        program = dir / "no-such-encoder";
        break;
    case Program::NotExecutable:
        // Without any execute bit not even root may run it.
        program = dir / "lame";
        WriteBytes(program, TextBytes("#!/bin/sh\nexit 0\n"));
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
        break;
    case Program::Folder:
        program = dir.path();
        break;
    case Program::Empty:
        break;
    }

    EncoderProcess process;
    Spies spies(process);
    ASSERT_TRUE(process.start(program, { "x" }, 0));
    EXPECT_EQ(spies.total(), 0) << "no signal from inside start()";
    ASSERT_TRUE(spies.startFailed.wait(WaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.startFailed.count(), 1);
    EXPECT_EQ(spies.total(), 1);
    EXPECT_FALSE(process.isRunning());

    // The object is ready for the next file.
    ASSERT_TRUE(process.start(Shell, { "-c", "exit 0" }, 0));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.at(0).at(0).toBool());
}

INSTANTIATE_TEST_SUITE_P(Programs, EncoderStartFailureTest,
    testing::Values(StartFailureCase { "Missing", Program::Missing },
        StartFailureCase { "NotExecutable", Program::NotExecutable },
        StartFailureCase { "Folder", Program::Folder }, StartFailureCase { "Empty", Program::Empty }),
    [](const testing::TestParamInfo<StartFailureCase> &info) { return info.param.name; });

// ---- The child's priority and standard channels ----

class EncoderPriorityTest : public testing::TestWithParam<int>
{
};

TEST_P(EncoderPriorityTest, ChildRunsAtTheItemsNiceValue)
{
    const int niceValue = NiceValue(PriorityOfItem(GetParam()));
    EncoderProcess process;
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, niceValue));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    const auto stat = ReadStat(process.pid());
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->nice, ExpectedNice(niceValue));
    EXPECT_TRUE(process.terminate());
    EXPECT_TRUE(spies.stopped.wait(WaitMs));
}

INSTANTIATE_TEST_SUITE_P(PriorityItems, EncoderPriorityTest, testing::Values(0, 1, 2, 3, 7),
    [](const testing::TestParamInfo<int> &info) { return "Item" + std::to_string(info.param); });

TEST(EncoderChannelsTest, StandardChannelsAreTheNullDevice)
{
    EncoderProcess process;
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    for (int fd = 0; fd <= 2; ++fd) {
        const fs::path link = "/proc/" + std::to_string(process.pid()) + "/fd/" + std::to_string(fd);
        EXPECT_EQ(fs::read_symlink(link), fs::path("/dev/null")) << "descriptor " << fd;
    }
    process.terminate();
    EXPECT_TRUE(spies.stopped.wait(WaitMs));
}

TEST(EncoderChannelsTest, StandardInputCanBeAFileFromAnOffset)
{
    TempDir dir;
    WriteBytes(dir / "in.bin", TextBytes("junk|audio bytes"));
    const fs::path out = dir / "out.bin";
    for (const auto &[offset, expected] : { std::pair { 5, "audio bytes" }, std::pair { 0, "junk|audio bytes" } }) {
        SCOPED_TRACE(offset);
        EncoderProcess process;
        Spies spies(process);
        ASSERT_TRUE(process.start(Shell, { "-c", "cat > '" + out.string() + "'" }, 0,
            StandardInput { dir / "in.bin", offset }));
        ASSERT_TRUE(spies.finished.wait(WaitMs));
        EXPECT_TRUE(spies.finished.front().front().toBool());
        EXPECT_EQ(ReadBytes(out), TextBytes(expected));
    }
}

TEST(EncoderChannelsTest, MissingInputFileEndsTheChildAsAFailure)
{
    TempDir dir;
    EncoderProcess process;
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, { "-c", "exit 0" }, 0, StandardInput { dir / "gone.bin", 0 }));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_FALSE(spies.finished.front().front().toBool());
}

// ---- Stopping ----

TEST(EncoderTerminateTest, KillsTheRunningChildAndReportsStopped)
{
    EncoderProcess process;
    Spies spies(process);
    EXPECT_FALSE(process.terminate()) << "nothing started yet";
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    const qint64 pid = process.pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(process.start(Shell, { "-c", "exit 0" }, 0)) << "a second start while one runs";
    EXPECT_EQ(process.pid(), pid);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(process.terminate());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "terminate() must not wait";
    EXPECT_TRUE(process.terminate()) << "asking again while it dies";
    ASSERT_TRUE(spies.stopped.wait(WaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.stopped.count(), 1);
    EXPECT_EQ(spies.finished.count() + spies.startFailed.count() + spies.stopTimedOut.count(), 0);
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(ReadStat(pid)) << "the child is gone and reaped";
    EXPECT_FALSE(process.terminate());
}

TEST(EncoderTerminateTest, StopWhileStartingEndsWithStoppedOnly)
{
    TempDir dir;
    for (const fs::path &program : { Shell, dir / "no-such-encoder" }) {
        EncoderProcess process;
        Spies spies(process);
        ASSERT_TRUE(process.start(program, Sleep30, 0));
        EXPECT_TRUE(process.terminate());
        ASSERT_TRUE(spies.stopped.wait(WaitMs)) << program;
        QCoreApplication::processEvents();
        EXPECT_EQ(spies.stopped.count(), 1);
        EXPECT_EQ(spies.finished.count() + spies.startFailed.count() + spies.stopTimedOut.count(), 0);
        EXPECT_FALSE(process.isRunning());
    }
}

/// Stands for a child that does not die when killed, as one stuck in the kernel would.
class StubbornProcess : public EncoderProcess
{
public:
    int ignoredKills = 1;

protected:
    void killChild() override
    {
        if (ignoredKills > 0)
            --ignoredKills;
        else
            EncoderProcess::killChild();
    }
};

TEST(EncoderTerminateTest, ReportsATimeOutThenStopsOnTheNextTry)
{
    StubbornProcess process;
    process.setStopTimeout(100ms);
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopTimedOut.wait(WaitMs));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(spies.stopped.count() + spies.finished.count(), 0);
    const auto stat = ReadStat(process.pid());
    ASSERT_TRUE(stat);
    EXPECT_NE(stat->state, 'Z');

    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopped.wait(WaitMs));
    EXPECT_EQ(spies.stopTimedOut.count(), 1);
    EXPECT_EQ(spies.finished.count(), 0);
}

TEST(EncoderTerminateTest, AfterATimeOutANaturalEndIsReportedAsFinished)
{
    TempDir dir;
    const fs::path flag = dir / "go";
    StubbornProcess process;
    process.setStopTimeout(100ms);
    Spies spies(process);
    ASSERT_TRUE(
        process.start(Shell, { "-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", flag.string() }, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopTimedOut.wait(WaitMs));

    WriteBytes(flag, {});
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.at(0).at(0).toBool());
    EXPECT_EQ(spies.stopped.count(), 0);
    EXPECT_FALSE(process.isRunning());
}

// ---- No child outlives its owner ----

TEST(EncoderLifetimeTest, DestructorKillsAndReapsTheChild)
{
    qint64 pid = 0;
    {
        EncoderProcess process;
        Spies spies(process);
        ASSERT_TRUE(process.start(Shell, Sleep30, 0));
        ASSERT_TRUE(spies.started.wait(WaitMs));
        pid = process.pid();
        ASSERT_TRUE(ReadStat(pid));
    }
    EXPECT_FALSE(ReadStat(pid)) << "the child still exists after its owner went";
}

TEST(EncoderLifetimeTest, ChildDiesWhenTheProgramIsKilled)
{
    QProcess host;
    host.start(
        QStringLiteral(BRIM_ENCODER_HOST), { QString::fromStdString(Shell.string()), "-c", "exec sleep 30" });
    ASSERT_TRUE(host.waitForStarted(WaitMs));
    QByteArray line;
    while (!line.contains('\n') && host.waitForReadyRead(WaitMs))
        line += host.readAllStandardOutput();
    bool parsed = false;
    const qint64 child = line.trimmed().toLongLong(&parsed);
    ASSERT_TRUE(parsed) << "host printed: " << line.toStdString();
    ASSERT_FALSE(IsGone(child));

    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(WaitMs));
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (!IsGone(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(IsGone(child)) << "the encoder outlived the program that started it";
    if (!IsGone(child))
        ::kill(static_cast<pid_t>(child), SIGKILL);
}

} // namespace
