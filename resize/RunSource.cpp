/*
 * Opens a run's source once: the user's path is resolved to its canonical target, which is opened
 * without following a link and without blocking, then checked by fstat to be a regular file. On
 * success the descriptor and the stat snapshot are kept until destruction. On any failure the
 * descriptor stays -1 and m_error holds an errno-style code. openAgain gives a separate open file
 * description with its own position.
 */
#include "RunSource.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

RunSource::RunSource(const std::filesystem::path &path)
{
    std::error_code unresolved;
    const std::filesystem::path resolved = std::filesystem::canonical(path, unresolved);
    if (unresolved) {
        // A path part that is a file, not a folder, means there is no such file, so ENOTDIR is
        // reported as ENOENT.
        m_error = unresolved.value() == ENOTDIR ? ENOENT : unresolved.value();
        return;
    }
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_error = errno == ENOTDIR ? ENOENT : errno;
        return;
    }
    if (::fstat(fd, &m_status) != 0 || !S_ISREG(m_status.st_mode)) {
        m_error = S_ISDIR(m_status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        m_status = {};
        return;
    }
    m_fd = fd;
}

RunSource::~RunSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int RunSource::openAgain(std::int64_t offset) const
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    // Opening the descriptor's entry in /proc reaches the same file, whatever its name is now.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    // A short or failed seek closes the new descriptor but keeps the seek's errno for the caller.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
