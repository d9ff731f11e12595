#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

/// Child processes of this test program that are still there (zombies not counted), read from /proc.
inline int LiveChildren()
{
    int children = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state != 'Z')
            ++children;
    }
    return children;
}

/// Whether the wrapper script that wrote its process id into `leaderFile` has started a child yet;
/// sets `leader` to that id once the file holds it.
inline bool WrapperHasChildren(const std::filesystem::path &leaderFile, pid_t &leader)
{
    std::ifstream in(leaderFile);
    std::string children;
    return in >> leader
        && std::getline(std::ifstream("/proc/" + std::to_string(leader) + "/task/" + std::to_string(leader)
                            + "/children"),
            children)
        && !children.empty();
}
