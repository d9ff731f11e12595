#include "ResultFile.h"

#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

constexpr int Attempts = 100;

// Six letters or digits from the kernel's random source.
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

void SyncFolder(const std::filesystem::path &folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ResultFile::ResultFile(std::filesystem::path result)
    : m_result(std::move(result))
{
    const std::filesystem::path folder = m_result.parent_path();
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const std::filesystem::path candidate
            = folder / ("." + m_result.filename().string() + "." + RandomPart() + ".part");
        // O_EXCL with O_CREAT also refuses a link left under the name, dangling or not.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            m_temporary = candidate;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ResultFile::~ResultFile()
{
    discard();
}

bool ResultFile::commit()
{
    if (m_temporary.empty())
        return false;
    const int fd = ::open(m_temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed || ::rename(m_temporary.c_str(), m_result.c_str()) != 0)
        return false;
    m_temporary.clear();
    SyncFolder(m_result.parent_path());
    return true;
}

void ResultFile::discard()
{
    if (m_temporary.empty())
        return;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
}
