#include "TagFile.h"

#include "FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TagFile::TagFile(const std::filesystem::path &path, Mode mode)
{
    // O_NONBLOCK: should the path be a FIFO, opening must not hang.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    }
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    // Back to blocking reads and writes now that the file is known to be a regular one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
}

TagFile::~TagFile()
{
    close();
}

std::int64_t TagFile::size() const
{
    return FileSize(m_fd);
}

bool TagFile::tryLock()
{
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool TagFile::close()
{
    if (m_fd < 0)
        return true;
    const int fd = m_fd;
    m_fd = -1;
    // Linux releases the descriptor even when close reports an error; never retry it.
    return ::close(fd) == 0;
}
