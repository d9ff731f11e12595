#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

/// Runs the real encoder with `arguments`, its standard input the file `input` from `offset` on
/// (or /dev/null), its output discarded; returns its exit status, or -1 when it did not exit.
inline int RunLame(const std::vector<std::string> &arguments,
    const std::filesystem::path &input = "/dev/null", std::int64_t offset = 0)
{
    std::vector<char *> argv;
    std::string program = "lame";
    argv.push_back(program.data());
    std::vector<std::string> copies(arguments);
    for (std::string &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || ::lseek(in, offset, SEEK_SET) != offset)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "lame", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
