#pragma once

#include <cstdint>
#include <filesystem>

#include <sys/stat.h>

/// A source file of a run, opened once when the run reaches it and read only through this
/// descriptor from then on, so that a file put under its name meanwhile changes nothing.
///
/// A name that is a link the user chose is resolved first; the file it leads to is then opened
/// without following a link (a link put there meanwhile is refused), without blocking (a FIFO) and
/// must be a regular file.
class RunSource
{
public:
    explicit RunSource(const std::filesystem::path &path);
    ~RunSource();
    RunSource(const RunSource &) = delete;
    RunSource &operator=(const RunSource &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    /// Why it is not open: ENOENT when there is no such file, EISDIR for a folder, EINVAL for
    /// something else that is not a regular file, else the error of the open.
    int error() const { return m_error; }
    /// For reading with pread (FileBytes); -1 when not open.
    int descriptor() const { return m_fd; }
    /// The file as it was when opened: size, mode, owner, times.
    const struct stat &status() const { return m_status; }
    std::int64_t size() const { return static_cast<std::int64_t>(m_status.st_size); }

    /// A new open file description of the same file, positioned at `offset`, blocking, closed on
    /// exec: for a child's standard input, which moves its own position. -1 with errno set on failure.
    int openAgain(std::int64_t offset) const;

private:
    int m_fd = -1;
    int m_error = 0;
    struct stat m_status = {};
};
