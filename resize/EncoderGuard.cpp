#include "EncoderGuard.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int BadCommandLine = 2;
constexpr int StartFailed = 127;

template<typename T> bool ParseNumber(std::string_view text, T &value)
{
    const char *end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && rest == end;
}

// A line this short goes through a pipe in one piece.
void Report(const char *word, long value)
{
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %ld\n", word, value);
    while (::write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) < 0 && errno == EINTR) { }
}

int StatusOf(const siginfo_t &info)
{
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Kills the children the guard has now besides the encoder: descendants of the encoder whose
// parents died, handed to the guard as their reaper. Some of them may have left the group.
void KillChildren()
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/children", static_cast<long>(::getpid()));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[512];
    long pid = 0;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // Process ids separated by blanks.
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else {
                if (pid > 0)
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                pid = 0;
            }
        }
    }
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::close(fd);
}

// Kills the encoder's group and every orphan of it, and reaps them all.
void EndGroup(pid_t group)
{
    ::kill(-group, SIGKILL);
    for (;;) {
        // Each death can hand the guard new orphans, so they are looked for again after each.
        KillChildren();
        if (::waitpid(-1, nullptr, __WALL) < 0 && errno != EINTR)
            return; // none left
    }
}

} // namespace

std::vector<std::string> EncoderGuardArguments(
    pid_t parent, int niceValue, const std::string &encoder, const std::vector<std::string> &arguments)
{
    std::vector<std::string> list { EncoderGuardOption, std::to_string(parent), std::to_string(niceValue),
        encoder };
    list.insert(list.end(), arguments.begin(), arguments.end());
    return list;
}

GuardReport ParseGuardReport(std::string_view line)
{
    GuardReport report;
    for (const auto &[word, kind] : { std::pair { std::string_view("running "), GuardReport::Kind::Running },
             std::pair { std::string_view("failed "), GuardReport::Kind::Failed } }) {
        if (line.starts_with(word) && ParseNumber(line.substr(word.size()), report.value)
            && report.value > 0) {
            report.kind = kind;
            return report;
        }
    }
    return GuardReport {};
}

int RunEncoderGuard(int argc, char **argv)
{
    pid_t parent = 0;
    int niceValue = 0;
    if (argc < 5 || !ParseNumber(argv[2], parent) || !ParseNumber(argv[3], niceValue)) {
        std::fputs("usage: brimtoller --encoder-guard PARENT NICE ENCODER [ARGUMENT]...\n", stderr);
        return BadCommandLine;
    }

    // The signals that matter are taken by sigwaitinfo, never by a handler: they wait while the
    // encoder is being started, and the encoder inherits no handler.
    sigset_t watched;
    sigset_t inherited;
    sigemptyset(&watched);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP, SIGCHLD })
        sigaddset(&watched, signal);
    sigprocmask(SIG_BLOCK, &watched, &inherited);
    // Ignored SIGCHLD would leave no exit status to collect; a parent gone before it reads the
    // report must not end the guard by SIGPIPE before the group has been ended.
    std::signal(SIGCHLD, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);

    // However the program ends, the guard hears of it as SIGTERM, which it acts on.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 128 + SIGTERM; // the program died before the request above was in place
    // Descendants of the encoder whose parents die come to the guard, which ends them too.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    // Closed by a successful exec; carries the errno of a failed one.
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) {
        Report("failed", errno);
        return StartFailed;
    }
    const pid_t guard = ::getpid();
    const pid_t encoder = ::fork();
    if (encoder < 0) {
        const int error = errno;
        ::close(status[0]);
        ::close(status[1]);
        Report("failed", error);
        return StartFailed;
    }
    if (encoder == 0) {
        ::close(status[0]);
        ::setpgid(0, 0);
        // Should the guard itself be killed outright, the encoder goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != guard)
            ::_exit(StartFailed);
        // Lowering the nice value needs a privilege most users lack; the encoder then simply runs
        // at the program's own priority, which is no reason to refuse the file.
        ::setpriority(PRIO_PROCESS, 0, niceValue);
        // Standard output is the guard's report to the program: the encoder's goes nowhere.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0 && null != STDOUT_FILENO) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
        std::signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &inherited, nullptr);
        ::execv(argv[4], argv + 4);
        const int error = errno;
        while (::write(status[1], &error, sizeof error) < 0 && errno == EINTR) { }
        ::_exit(StartFailed);
    }
    // Set on both sides, so that the group exists before either goes on.
    ::setpgid(encoder, encoder);
    ::close(status[1]);
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(status[0], &error, sizeof error)) < 0 && errno == EINTR) { }
    ::close(status[0]);
    if (got == sizeof error) {
        ::waitpid(encoder, nullptr, 0);
        Report("failed", error);
        return StartFailed;
    }
    Report("running", encoder);

    for (;;) {
        // An ended encoder is looked at before it is reaped: its process id names the group and
        // stays taken, so that no other group of that id can be hit, until the group is killed.
        siginfo_t info {};
        while (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) == 0 && info.si_pid != 0) {
            if (info.si_pid == encoder) {
                const int code = StatusOf(info);
                EndGroup(encoder);
                return code;
            }
            ::waitpid(info.si_pid, nullptr, __WALL); // an orphan that has ended
            info = siginfo_t {};
        }
        const int signal = sigwaitinfo(&watched, nullptr);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) {
            EndGroup(encoder);
            return 128 + signal;
        }
    }
}
