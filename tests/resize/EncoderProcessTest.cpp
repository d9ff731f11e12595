/*
 * Drives EncoderProcess through real child processes on Linux, in most tests both as this
 * process's own child and under the guard program set with setGuard. A test calls start(), then
 * waits on QSignalSpy objects for the signals started, startFailed, finished, stopped and
 * stopTimedOut, none of which may come from inside start() itself. Effects in other processes,
 * such as nice values, open descriptors, process groups and leftovers, are read from /proc or
 * probed with kill(). Every wait is bounded by WaitMs or by Eventually's five seconds, so a hung
 * child fails a test instead of blocking the run.
 */
#include "EncoderProcess.h"
#include "EncoderOptions.h"
#include "ResultFile.h"

#include "TempDir.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound in milliseconds for every spy wait and host read.
constexpr int WaitMs = 5000;
const fs::path Shell = "/bin/sh";
// `exec` makes the shell's own process the one that runs the command.
const std::vector<std::string> Sleep30 { "-c", "exec sleep 30" };
// The test's encoder host doubles as the guard, as the program does.
const fs::path Guard = BRIM_ENCODER_HOST;

/// Whether the encoder is this process's own child or runs under a guard.
enum class Mode { Direct, Guarded };

// Suffix for parameterised test names, e.g. ExitZeroGuarded.
const char *NameOf(Mode mode)
{
    return mode == Mode::Direct ? "Direct" : "Guarded";
}

// Direct leaves the guard unset, so one test body covers both modes.
void Prepare(EncoderProcess &process, Mode mode)
{
    if (mode == Mode::Guarded)
        process.setGuard(Guard);
}

/// The process that runs the encoder's program: the child itself, or the guard's child.
qint64 EncoderPid(const EncoderProcess &process)
{
    // The tests use the encoder's process group id as its pid, so the encoder must lead its own
    // group.
    return process.encoderGroup();
}

/// Fields of /proc/<pid>/stat that the tests read.
struct ProcStat
{
    char state = '?';
    long group = 0;
    int nice = 0;
};

// Returns nullopt when the file cannot be read, as for a pid that no longer exists.
std::optional<ProcStat> ReadStat(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // "pid (name) state ..." where the name may hold blanks and parentheses; field 3 is the state,
    // field 5 the process group and field 19 the nice value.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // Fewer than 17 fields after the name means field 19 is missing.
    if (values.size() < 17)
        return std::nullopt;
    // Field n is values[n − 3] because the pid and name were cut off: state 3 → 0, group 5 → 2,
    // nice 19 → 16.
    return ProcStat { values[0][0], std::stol(values[2]), std::stoi(values[16]) };
}

/// True when no process of that id lives any more (reaped, or a zombie waiting for its reaper).
bool IsGone(qint64 pid)
{
    const auto stat = ReadStat(pid);
    return !stat || stat->state == 'Z' || stat->state == 'X';
}

/// Every process of the group, zombies included, read from /proc.
std::vector<long> GroupMembers(qint64 group)
{
    std::vector<long> members;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips entries such as "self" whose names are not all digits.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends between the listing and the read yields nullopt and is skipped.
        const auto stat = ReadStat(std::stoll(name));
        if (stat && stat->group == group)
            members.push_back(std::stol(name));
    }
    return members;
}

/// True when no process is left in the group: the kernel finds none to signal.
bool GroupIsEmpty(qint64 group)
{
    // errno is cleared so an earlier ESRCH cannot pass for this call's; a negative id addresses
    // the whole group and signal 0 only checks for existence.
    errno = 0;
    return ::kill(static_cast<pid_t>(-group), 0) == -1 && errno == ESRCH;
}

/// Polls `done` until it holds or a few seconds have passed, for what happens in other processes.
template<typename Done> bool Eventually(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        // Checked before the deadline, so a condition that already holds passes at once.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

/// The nice value a child gets when it asks for `wanted`: the wanted one if this system lets the
/// test's own children set it, otherwise the one it inherits.
int ExpectedNice(int wanted)
{
    // A forked child tries the nice value and exits 0 on success; lowering it, as item 0's −5
    // does, may be refused to an unprivileged user.
    const pid_t child = ::fork();
    // _exit ends the forked copy without running this process's exit handlers or flushing its
    // buffers a second time.
    if (child == 0)
        ::_exit(::setpriority(PRIO_PROCESS, 0, wanted) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return wanted;
    // errno is cleared because −1 is a valid result of getpriority; when refused, a child keeps
    // this process's own nice value.
    errno = 0;
    return ::getpriority(PRIO_PROCESS, 0);
}

/// Spies on every signal of an EncoderProcess.
struct Spies
{
    // Each spy connects at construction, so a Spies must exist before start() to catch every
    // signal.
    explicit Spies(EncoderProcess &process)
        : started(&process, &EncoderProcess::started)
        , startFailed(&process, &EncoderProcess::startFailed)
        , finished(&process, &EncoderProcess::finished)
        , stopped(&process, &EncoderProcess::stopped)
        , stopTimedOut(&process, &EncoderProcess::stopTimedOut)
    { }

    // Sum used to check that exactly one signal, or none, has arrived.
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
    const char *errorLine; // what lastErrorLine() gives afterwards
};

void PrintTo(const EndingCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncoderEndingTest : public testing::TestWithParam<std::tuple<EndingCase, Mode>>
{
};

TEST_P(EncoderEndingTest, ReportsSuccessOnlyForExitCodeZeroAndKeepsTheLastErrorLine)
{
    const auto &[c, mode] = GetParam();
    EncoderProcess process;
    Prepare(process, mode);
    Spies spies(process);
    // start() accepts the run and returns true; how it ends comes later as a signal.
    ASSERT_TRUE(process.start(Shell, { "-c", c.script }, 0));
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(spies.total(), 0) << "no signal from inside start()";

    // wait() runs an event loop until finished arrives or WaitMs passes.
    ASSERT_TRUE(spies.finished.wait(WaitMs)) << "the process did not end";
    EXPECT_EQ(spies.started.count(), 1);
    ASSERT_EQ(spies.finished.count(), 1);
    // The one argument of finished is the success flag, true only for exit code 0.
    EXPECT_EQ(spies.finished.at(0).at(0).toBool(), c.ok);
    EXPECT_EQ(spies.startFailed.count() + spies.stopped.count() + spies.stopTimedOut.count(), 0);
    // lastErrorLine() is the last non-blank piece of standard error split at '\r' and '\n',
    // trimmed: for ProgressThenMessage the pieces " 10%", " 20%", "  Writing done ", "" and " "
    // leave "Writing done"; an unended last piece, as in UnendedLineOfACrash, counts too.
    EXPECT_EQ(process.lastErrorLine(), QString::fromUtf8(c.errorLine));
    EXPECT_FALSE(process.isRunning());
    EXPECT_FALSE(process.terminate()) << "nothing left to stop";
}

// "cat" copies its standard input until it ends: it ends at once only when that input is empty.
// An encoder that exits 127 has run: that is no failed start, though a guard exits 127 for one.
// The encoder rewrites its progress line with '\r' and ends messages with '\n'.
INSTANTIATE_TEST_SUITE_P(Scripts, EncoderEndingTest,
    testing::Combine(
        testing::Values(EndingCase { "ExitZero", "exit 0", true, "" },
            EndingCase { "ExitThree", "exit 3", false, "" }, EndingCase { "Exit127", "exit 127", false, "" },
            EndingCase { "KilledBySignal", "kill -SEGV $$", false, "" },
            EndingCase { "EmptyStandardInput", "exec cat", true, "" },
            EndingCase { "LastErrorLine", "printf 'one\\ntwo\\r' >&2; exit 1", false, "two" },
            EndingCase { "ProgressThenMessage",
                "printf ' 10%%\\r 20%%\\r  Writing done \\n\\n \\r' >&2; exit 0", true, "Writing done" },
            EndingCase { "UnendedLineOfACrash", "printf 'first\\nlast words' >&2; kill -KILL $$", false,
                "last words" },
            EndingCase { "StandardOutputIsNotKept", "echo out; echo err >&2; echo out", true, "err" }),
        testing::Values(Mode::Direct, Mode::Guarded)),
    [](const testing::TestParamInfo<std::tuple<EndingCase, Mode>> &info) {
        return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
    });

// Runs the encoder by bare name under the guard with an input that does not exist; its own
// complaint, naming that path, must be the line kept.
TEST(EncoderErrorLineTest, TheRealEncodersComplaintIsKept)
{
    TempDir dir;
    const fs::path missing = dir / "missing.mp3";
    EncoderProcess process;
    Prepare(process, Mode::Guarded);
    Spies spies(process);
    ASSERT_TRUE(process.start("lame", { missing.string(), (dir / "out.mp3").string() }, 0));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_FALSE(spies.finished.at(0).at(0).toBool());
    EXPECT_TRUE(process.lastErrorLine().contains(QString::fromStdString(missing.string())))
        << process.lastErrorLine().toStdString();
}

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

class EncoderStartFailureTest : public testing::TestWithParam<std::tuple<StartFailureCase, Mode>>
{
};

TEST_P(EncoderStartFailureTest, ReportsStartFailedOnly)
{
    const auto &[c, mode] = GetParam();
    TempDir dir;
    // Empty leaves program as an empty path.
    fs::path program;
    switch (c.program) {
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
        // A folder exists but cannot be executed.
        program = dir.path();
        break;
    case Program::Empty:
        break;
    }

    EncoderProcess process;
    Prepare(process, mode);
    Spies spies(process);
    // Even an unrunnable program is accepted here; the failure must come only as startFailed
    // afterwards.
    ASSERT_TRUE(process.start(program, { "x" }, 0));
    EXPECT_EQ(spies.total(), 0) << "no signal from inside start()";
    ASSERT_TRUE(spies.startFailed.wait(WaitMs));
    // Delivers anything still queued, so a second signal after startFailed would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.startFailed.count(), 1);
    EXPECT_EQ(spies.total(), 1);
    // startFailed carries a non-empty message.
    EXPECT_FALSE(spies.startFailed.at(0).at(0).toString().isEmpty());
    EXPECT_FALSE(process.isRunning());

    // The object is ready for the next file.
    ASSERT_TRUE(process.start(Shell, { "-c", "exit 0" }, 0));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.at(0).at(0).toBool());
}

INSTANTIATE_TEST_SUITE_P(Programs, EncoderStartFailureTest,
    testing::Combine(
        testing::Values(StartFailureCase { "Missing", Program::Missing },
            StartFailureCase { "NotExecutable", Program::NotExecutable },
            StartFailureCase { "Folder", Program::Folder }, StartFailureCase { "Empty", Program::Empty }),
        testing::Values(Mode::Direct, Mode::Guarded)),
    [](const testing::TestParamInfo<std::tuple<StartFailureCase, Mode>> &info) {
        return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
    });

// A guard that does not exist makes even a runnable program a failed start, and nothing else is
// reported.
TEST(EncoderStartFailureTest, AMissingGuardIsAFailedStart)
{
    TempDir dir;
    EncoderProcess process;
    process.setGuard(dir / "no-such-guard");
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, { "-c", "exit 0" }, 0));
    ASSERT_TRUE(spies.startFailed.wait(WaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.total(), 1);
}

// ---- The encoder's priority and standard channels ----

class EncoderPriorityTest : public testing::TestWithParam<std::tuple<int, Mode>>
{
};

TEST_P(EncoderPriorityTest, EncoderRunsAtTheItemsNiceValue)
{
    const auto &[item, mode] = GetParam();
    // Items 0, 1, 2, 3 and 7 map to nice values −5, 0, 10, 19 and 0; 7 falls back to normal.
    const int niceValue = NiceValue(PriorityOfItem(item));
    EncoderProcess process;
    Prepare(process, mode);
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, niceValue));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    // In guarded mode this reads the encoder's nice value, not the guard's.
    const auto stat = ReadStat(EncoderPid(process));
    ASSERT_TRUE(stat);
    // Where −5 is refused, the encoder is expected at this process's own nice value instead.
    EXPECT_EQ(stat->nice, ExpectedNice(niceValue));
    EXPECT_TRUE(process.terminate());
    EXPECT_TRUE(spies.stopped.wait(WaitMs));
}

INSTANTIATE_TEST_SUITE_P(PriorityItems, EncoderPriorityTest,
    testing::Combine(testing::Values(0, 1, 2, 3, 7), testing::Values(Mode::Direct, Mode::Guarded)),
    [](const testing::TestParamInfo<std::tuple<int, Mode>> &info) {
        // Names join item and mode, e.g. Item7Guarded.
        return "Item" + std::to_string(std::get<0>(info.param)) + NameOf(std::get<1>(info.param));
    });

/// Behaviour that holds with and without a guard.
class EncoderModeTest : public testing::TestWithParam<Mode>
{
};

TEST_P(EncoderModeTest, InputAndOutputAreTheNullDeviceAndErrorsGoToThisProgram)
{
    EncoderProcess process;
    Prepare(process, GetParam());
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    const std::string fds = "/proc/" + std::to_string(EncoderPid(process)) + "/fd/";
    // Standard input and output both go to the null device; standard error is a pipe, read for
    // lastErrorLine().
    EXPECT_EQ(fs::read_symlink(fds + "0"), fs::path("/dev/null"));
    EXPECT_EQ(fs::read_symlink(fds + "1"), fs::path("/dev/null"));
    EXPECT_TRUE(fs::read_symlink(fds + "2").string().starts_with("pipe:")) << fs::read_symlink(fds + "2");
    process.terminate();
    EXPECT_TRUE(spies.stopped.wait(WaitMs));
}

// The child reads its input from where the description stands and writes a file it knows only by
// number; no other descriptor of this program reaches it, and names play no part.
TEST_P(EncoderModeTest, StandardInputAndAnInheritedFileReachTheChildByDescriptor)
{
    TempDir dir;
    WriteBytes(dir / "in.bin", TextBytes("junk|audio bytes"));
    // The first five bytes, "junk|", are skipped by seeking; the child must read on from where the
    // shared description stands, so offset 5 yields "audio bytes" and offset 0 the whole file.
    for (const auto &[offset, expected] :
        { std::pair { 5, "audio bytes" }, std::pair { 0, "junk|audio bytes" } }) {
        SCOPED_TRACE(offset);
        // With O_CLOEXEC this descriptor reaches the child only if EncoderProcess hands it over as
        // ChildFiles asks.
        const int input = ::open((dir / "in.bin").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        ASSERT_EQ(::lseek(input, offset, SEEK_SET), offset);
        ResultFile output(dir / "out.bin");
        ASSERT_TRUE(output.created());
        // A second open descriptor that ChildFiles does not name; the script fails if its number
        // is open in the child.
        const int other = ::open((dir / "in.bin").c_str(), O_RDONLY | O_CLOEXEC);
        const std::string fd = std::to_string(output.descriptor());
        EncoderProcess process;
        Prepare(process, GetParam());
        Spies spies(process);
        // The script copies standard input into the output descriptor by its number through
        // /dev/fd, so that descriptor must keep its number in the child.
        ASSERT_TRUE(process.start(Shell,
            { "-c", "cat > /dev/fd/" + fd + " && test ! -e /proc/self/fd/" + std::to_string(other) }, 0,
            ChildFiles { input, output.descriptor() }));
        ::close(input);
        ::close(other);
        // Closing this process's copies just after start() must not change what the child reads or
        // writes.
        ASSERT_TRUE(spies.finished.wait(WaitMs));
        EXPECT_TRUE(spies.finished.front().front().toBool()) << "no other descriptor was inherited";
        ASSERT_TRUE(output.commit());
        EXPECT_EQ(ReadBytes(dir / "out.bin"), TextBytes(expected));
    }
}

TEST_P(EncoderModeTest, ArgumentsArriveAsTheirBytesWhetherOrNotTheyAreUtf8)
{
    TempDir dir;
    // A Latin-1 name, a stray byte, a cut-off character and a Chinese one.
    const std::vector<std::string> names { "caf\xe9.mp3", "\xff", "a\xe4\xb8", "歌.mp3" };
    // sh puts the argument after the script, "sh", in $0 and the rest in "$@"; the script creates
    // one empty file per name.
    const std::string script = "for name in \"$@\"; do : > \"$name\"; done";
    std::vector<std::string> arguments { "-c", script, "sh" };
    for (const std::string &name : names)
        arguments.push_back((dir / name).native());
    EncoderProcess process;
    Prepare(process, GetParam());
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, arguments, 0));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.front().front().toBool());
    std::vector<std::string> made;
    for (const auto &entry : fs::directory_iterator(dir.path()))
        made.push_back(entry.path().filename().native());
    std::sort(made.begin(), made.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    // Sorting both lists compares names made with names asked for, whatever the directory's order.
    EXPECT_EQ(made, expected);
}

TEST_P(EncoderModeTest, ADescriptorThatCannotBeHandedOverEndsTheChildAsAFailure)
{
    // Number 1000 must not be open in this process, which the fcntl check confirms.
    const int closed = 1000;
    ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
    // The closed number is tried once as standard input and once as the inherited output.
    for (const ChildFiles files : { ChildFiles { closed, -1 }, ChildFiles { -1, closed } }) {
        EncoderProcess process;
        Prepare(process, GetParam());
        Spies spies(process);
        ASSERT_TRUE(process.start(Shell, { "-c", "exit 0" }, 0, files));
        ASSERT_TRUE(spies.finished.wait(WaitMs));
        // Such a child ends as finished(false) after started, never as startFailed.
        EXPECT_FALSE(spies.finished.front().front().toBool());
        EXPECT_EQ(spies.started.count(), 1) << "started comes before finished";
        EXPECT_EQ(spies.startFailed.count(), 0);
    }
}

// ---- Stopping ----

TEST_P(EncoderModeTest, TerminateKillsTheRunningChildAndReportsStopped)
{
    EncoderProcess process;
    Prepare(process, GetParam());
    Spies spies(process);
    EXPECT_FALSE(process.terminate()) << "nothing started yet";
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    // pid() is the direct child, the guard itself in guarded mode; the encoder's id is read
    // separately.
    const qint64 pid = process.pid();
    const qint64 encoder = EncoderPid(process);
    ASSERT_GT(pid, 0);
    ASSERT_GT(encoder, 0);
    EXPECT_FALSE(process.start(Shell, { "-c", "exit 0" }, 0)) << "a second start while one runs";
    EXPECT_EQ(process.pid(), pid);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(process.terminate());
    // terminate() only begins the stop and must return within 100 ms; stopped comes later.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << "terminate() must not wait";
    EXPECT_TRUE(process.terminate()) << "asking again while it dies";
    ASSERT_TRUE(spies.stopped.wait(WaitMs));
    // Lets any late finished or duplicate stopped arrive before counting.
    QCoreApplication::processEvents();
    EXPECT_EQ(spies.stopped.count(), 1);
    EXPECT_EQ(spies.finished.count() + spies.startFailed.count() + spies.stopTimedOut.count(), 0);
    EXPECT_FALSE(process.isRunning());
    // encoderGroup() drops back to 0 once stopped.
    EXPECT_EQ(process.encoderGroup(), 0);
    EXPECT_FALSE(ReadStat(pid)) << "the child is gone and reaped";
    if (GetParam() == Mode::Direct)
        return; // the encoder is that child; only a guard reaps the group
    EXPECT_FALSE(ReadStat(encoder)) << "the encoder is gone and reaped";
    EXPECT_TRUE(GroupIsEmpty(encoder));
    // With everything reaped, there is nothing left to terminate.
    EXPECT_FALSE(process.terminate());
}

TEST_P(EncoderModeTest, StopWhileStartingEndsWithStoppedOnly)
{
    TempDir dir;
    // Stopping right after start() must win over both outcomes: the shell would have started and
    // the missing program would have failed to start, yet only stopped is reported.
    for (const fs::path &program : { Shell, dir / "no-such-encoder" }) {
        EncoderProcess process;
        Prepare(process, GetParam());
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
    // How many kill requests to swallow before really killing.
    int ignoredKills = 1;

protected:
    // Each swallowed call decrements ignoredKills; once it is 0, calls go through to
    // EncoderProcess::killChild.
    void killChild() override
    {
        if (ignoredKills > 0)
            --ignoredKills;
        else
            EncoderProcess::killChild();
    }
};

TEST_P(EncoderModeTest, ATimedOutStopIsReportedThenStopsOnTheNextTry)
{
    StubbornProcess process;
    Prepare(process, GetParam());
    // A 100 ms limit makes stopTimedOut come soon after the swallowed kill.
    process.setStopTimeout(100ms);
    Spies spies(process);
    ASSERT_TRUE(process.start(Shell, Sleep30, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopTimedOut.wait(WaitMs));
    // After a timed-out stop the child still counts as running and is still alive, not a zombie.
    EXPECT_TRUE(process.isRunning());
    EXPECT_EQ(spies.stopped.count() + spies.finished.count(), 0);
    const auto stat = ReadStat(EncoderPid(process));
    ASSERT_TRUE(stat);
    EXPECT_NE(stat->state, 'Z');

    // The second terminate() passes the kill through; stopped follows, and the earlier
    // stopTimedOut stays the only one.
    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopped.wait(WaitMs));
    EXPECT_EQ(spies.stopTimedOut.count(), 1);
    EXPECT_EQ(spies.finished.count(), 0);
}

TEST_P(EncoderModeTest, AfterATimeOutANaturalEndIsReportedAsFinished)
{
    TempDir dir;
    const fs::path flag = dir / "go";
    StubbornProcess process;
    Prepare(process, GetParam());
    process.setStopTimeout(100ms);
    Spies spies(process);
    // $0 holds the flag path; the loop ends with exit status 0 once that file exists.
    ASSERT_TRUE(
        process.start(Shell, { "-c", "while [ ! -e \"$0\" ]; do sleep 0.02; done", flag.string() }, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    ASSERT_TRUE(process.terminate());
    ASSERT_TRUE(spies.stopTimedOut.wait(WaitMs));

    // Creating the flag lets the child end by itself after the timeout, which must count as
    // finished(true), not stopped.
    WriteBytes(flag, {});
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.at(0).at(0).toBool());
    EXPECT_EQ(spies.stopped.count(), 0);
    EXPECT_FALSE(process.isRunning());
}

// ---- No child outlives its owner ----

TEST_P(EncoderModeTest, DestructorKillsAndReapsTheChild)
{
    qint64 pid = 0;
    qint64 encoder = 0;
    {
        EncoderProcess process;
        Prepare(process, GetParam());
        Spies spies(process);
        ASSERT_TRUE(process.start(Shell, Sleep30, 0));
        ASSERT_TRUE(spies.started.wait(WaitMs));
        pid = process.pid();
        encoder = EncoderPid(process);
        ASSERT_TRUE(ReadStat(pid));
    }
    // Checked at once, without Eventually: the destructor must have killed and reaped both before
    // returning.
    EXPECT_FALSE(ReadStat(pid)) << "the child still exists after its owner went";
    EXPECT_FALSE(ReadStat(encoder)) << "the encoder still exists after its owner went";
}

INSTANTIATE_TEST_SUITE_P(Modes, EncoderModeTest, testing::Values(Mode::Direct, Mode::Guarded),
    [](const testing::TestParamInfo<Mode> &info) { return NameOf(info.param); });

/// The process ids a host prints once its encoder runs: its child and the encoder's group.
struct HostLine
{
    qint64 child = 0;
    qint64 group = 0;
};

// Starts the host binary and reads its first line, "<child> <group>"; nullopt if it does not
// start, the line never completes within WaitMs, or either id is not positive.
std::optional<HostLine> StartHost(QProcess &host, const QStringList &arguments)
{
    host.start(QStringLiteral(BRIM_ENCODER_HOST), arguments);
    if (!host.waitForStarted(WaitMs))
        return std::nullopt;
    QByteArray line;
    // Reads chunks until the newline arrives; a read that times out ends the loop.
    while (!line.contains('\n') && host.waitForReadyRead(WaitMs))
        line += host.readAllStandardOutput();
    std::istringstream fields(line.toStdString());
    HostLine ids;
    if (!(fields >> ids.child >> ids.group) || ids.child <= 0 || ids.group <= 0)
        return std::nullopt;
    return ids;
}

TEST(EncoderLifetimeTest, ChildDiesWhenTheProgramIsKilled)
{
    QProcess host;
    // SIGKILL below gives the host no chance to stop its child, so the child's end cannot depend
    // on code in the host.
    const auto ids = StartHost(host, { QString::fromStdString(Shell.string()), "-c", "exec sleep 30" });
    ASSERT_TRUE(ids);
    ASSERT_FALSE(IsGone(ids->child));

    ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
    ASSERT_TRUE(host.waitForFinished(WaitMs));
    EXPECT_TRUE(Eventually([&] { return IsGone(ids->child); }))
        << "the encoder outlived the program that started it";
    // Kills the child if it survived, so a failure leaves nothing running.
    if (!IsGone(ids->child))
        ::kill(static_cast<pid_t>(ids->child), SIGKILL);
}

// ---- An encoder behind a wrapper script ----

// A wrapper that runs the real encoder as a child of its own (no exec), as one that pins a
// version does, and a helper that leaves the group on top.
constexpr const char *WrapperScript = "#!/bin/sh\n"
                                      "setsid sleep 60 &\n"
                                      "echo $! > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n"
                                      "sleep 60\n"
                                      "exit 0\n";

// How the encoder's run ends in each case.
enum class Ending { Terminate, Destructor, ProgramKilled };

struct WrapperCase
{
    const char *name;
    Ending ending;
};

void PrintTo(const WrapperCase &c, std::ostream *os)
{
    *os << c.name;
}

class EncoderWrapperTest : public testing::TestWithParam<WrapperCase>
{
protected:
    // The wrapper is written under the encoder's file name with owner execute bits, in a fresh
    // folder per test.
    void SetUp() override
    {
        script = dir / "lame";
        WriteBytes(script, TextBytes(WrapperScript));
        fs::permissions(script, fs::perms::owner_all);
    }

    void TearDown() override
    {
        // Whatever a failed test left behind.
        if (group > 0 && !GroupIsEmpty(group))
            ::kill(static_cast<pid_t>(-group), SIGKILL);
        if (escaped > 0 && !IsGone(escaped))
            ::kill(static_cast<pid_t>(escaped), SIGKILL);
    }

    /// Waits until the wrapper runs its encoder and the helper has left the group.
    void awaitEncoder()
    {
        ASSERT_GT(group, 0);
        // The id file appears only whole, thanks to the wrapper's write-then-rename; the helper
        // must have left the group, and at least two members, the wrapper and its sleep, must be
        // in it.
        const bool running = Eventually([&] {
            std::ifstream in(escapedFile);
            if (!(in >> escaped))
                return false;
            const auto stat = ReadStat(escaped);
            return stat && stat->group != group && GroupMembers(group).size() >= 2;
        });
        ASSERT_TRUE(running) << "the wrapper did not start its encoder and helper; " << escaped << " "
                             << group << " " << GroupMembers(group).size();
    }

    // Gone means no /proc entry in the group, no process the kernel can signal in it, and no
    // helper.
    bool everythingGone() const
    {
        return GroupMembers(group).empty() && GroupIsEmpty(group) && !ReadStat(escaped);
    }

    TempDir dir;
    fs::path script;
    // Initialised from dir, which is declared first and so constructed first.
    fs::path escapedFile = dir / "escaped";
    qint64 group = 0;
    qint64 escaped = 0;
};

TEST_P(EncoderWrapperTest, NoProcessOfTheEncoderIsLeft)
{
    const Ending ending = GetParam().ending;
    if (ending == Ending::ProgramKilled) {
        QProcess host;
        // The host gets "--guard", the script and the id file; its first line gives the group to
        // watch.
        const auto ids = StartHost(host,
            { "--guard", QString::fromStdString(script.string()),
                QString::fromStdString(escapedFile.string()) });
        ASSERT_TRUE(ids);
        group = ids->group;
        ASSERT_NO_FATAL_FAILURE(awaitEncoder());
        ::kill(static_cast<pid_t>(host.processId()), SIGKILL);
        ASSERT_TRUE(host.waitForFinished(WaitMs));
        // The guard hears of it from the kernel and ends the group on its own.
        EXPECT_TRUE(Eventually([&] { return everythingGone(); }))
            << GroupMembers(group).size() << " processes left in the group";
        // The guard itself must end too once its program is gone.
        EXPECT_TRUE(Eventually([&] { return IsGone(ids->child); })) << "the guard outlived the program";
        return;
    }

    // Held in a unique_ptr so the Destructor case can destroy it mid-test with reset().
    auto process = std::make_unique<EncoderProcess>();
    process->setGuard(Guard);
    Spies spies(*process);
    ASSERT_TRUE(process->start(script, { escapedFile.string() }, 0));
    ASSERT_TRUE(spies.started.wait(WaitMs));
    // Read now, while running, because it becomes 0 after the stop.
    group = process->encoderGroup();
    ASSERT_NO_FATAL_FAILURE(awaitEncoder());
    if (ending == Ending::Terminate) {
        ASSERT_TRUE(process->terminate());
        ASSERT_TRUE(spies.stopped.wait(WaitMs));
        EXPECT_EQ(spies.finished.count(), 0);
    } else {
        process.reset();
    }
    // Everything is reaped before the guard ends, so it is all gone by now.
    EXPECT_TRUE(GroupMembers(group).empty());
    EXPECT_TRUE(GroupIsEmpty(group));
    // The helper left the group with setsid, yet it must be gone too.
    EXPECT_FALSE(ReadStat(escaped)) << "the helper that left the group is still there";
}

INSTANTIATE_TEST_SUITE_P(Endings, EncoderWrapperTest,
    testing::Values(WrapperCase { "Terminate", Ending::Terminate },
        WrapperCase { "Destructor", Ending::Destructor },
        WrapperCase { "ProgramKilled", Ending::ProgramKilled }),
    [](const testing::TestParamInfo<WrapperCase> &info) { return info.param.name; });

TEST(EncoderWrapperEndTest, WhatTheEncoderLeavesRunningEndsWithIt)
{
    TempDir dir;
    const fs::path pidFile = dir / "left";
    EncoderProcess process;
    process.setGuard(Guard);
    Spies spies(process);
    // The encoder starts a background sleep, writes its id to the file named by $0 and exits 0;
    // the run still counts as success.
    ASSERT_TRUE(process.start(Shell, { "-c", "sleep 60 & echo $! > \"$0\"; exit 0", pidFile.string() }, 0));
    ASSERT_TRUE(spies.finished.wait(WaitMs));
    EXPECT_TRUE(spies.finished.at(0).at(0).toBool());
    std::ifstream in(pidFile);
    qint64 left = 0;
    ASSERT_TRUE(in >> left);
    // By the time finished arrives, the leftover sleep must already be gone.
    EXPECT_FALSE(ReadStat(left)) << "a process the encoder started runs on";
    // Kills it if it survived, so a failure leaves nothing running.
    if (ReadStat(left))
        ::kill(static_cast<pid_t>(left), SIGKILL);
}

} // namespace
