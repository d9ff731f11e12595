#include "ReplacementFile.h"

#include "FileIo.h"
#include "TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReplacementFile::ReplacementFile(std::filesystem::path target, std::filesystem::path temporary, mode_t mode)
    : m_target(std::move(target))
{
    // O_EXCL with O_CREAT also refuses a link left under the name, dangling or not.
    m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (m_fd >= 0)
        m_temporary = std::move(temporary);
}

ReplacementFile::ReplacementFile(
    std::filesystem::path target, std::string_view before, std::string_view after, mode_t mode)
    : m_target(std::move(target))
{
    m_fd = CreateTemporaryBeside(m_target, before, after, mode, m_temporary);
}

ReplacementFile::~ReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

bool ReplacementFile::write(std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0 || !WriteAt(m_fd, m_written, bytes.data(), bytes.size()))
        return false;
    m_written += static_cast<std::int64_t>(bytes.size());
    return true;
}

bool ReplacementFile::takeOver(const struct stat &original)
{
    if (m_fd < 0)
        return false;
    if (original.st_uid != ::geteuid() || original.st_gid != ::getegid()) {
        if (::fchown(m_fd, original.st_uid, original.st_gid) != 0) {
            // Not permitted for an ordinary user, whose new file is already owned by that user.
        }
    }
    // After the owner: a change of owner clears the setuid and setgid bits.
    return ::fchmod(m_fd, original.st_mode & 07777) == 0;
}

bool ReplacementFile::commit()
{
    if (m_fd < 0)
        return false;
    const bool flushed = ::fsync(m_fd) == 0;
    const int fd = m_fd;
    m_fd = -1;
    // Some file systems report a failed write only at the close. Linux releases the descriptor
    // even when close reports an error; never retry it.
    const bool closed = ::close(fd) == 0;
    if (!flushed || !closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return false;
    m_temporary.clear();
    SyncFolder(m_target.parent_path());
    return true;
}
