/*
 * Creates temporary files beside the file they will replace and flushes that folder after a
 * rename; each candidate name wraps a fresh RandomPart, and exclusive creation decides whether the
 * name is free.
 */
#include "TemporaryFile.h"

#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 100;

} // namespace

std::string RandomPart()
{
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::array<unsigned char, 6> bytes {};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Not expected on Linux; the exclusive creation still keeps names apart.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>((::getpid() >> (i * 4)) + static_cast<int>(i) * 7);
    }
    std::string text;
    for (const unsigned char b : bytes)
        text.push_back(Alphabet[b % (sizeof Alphabet - 1)]);
    return text;
}

int CreateTemporaryBeside(const std::filesystem::path &target, std::string_view before,
    std::string_view after, mode_t mode, std::filesystem::path &created)
{
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string name(before);
        name += RandomPart();
        name += after;
        const std::filesystem::path candidate = folder / name;
        // O_EXCL with O_CREAT also refuses a link left under the name, dangling or not.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            created = candidate;
            return fd;
        }
        // Only a taken name is worth another try; any other error, such as a missing folder or no
        // permission, would repeat for every name.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

void SyncFolder(const std::filesystem::path &folder)
{
    // A bare file name has an empty parent, which means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
