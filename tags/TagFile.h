#pragma once

#include <cstdint>
#include <filesystem>

/// A regular file opened by the tag code, closed when the object goes away. Opening never blocks
/// and never throws: a missing path, a folder, a device or a file that cannot be opened in the
/// wanted mode leaves the object closed.
class TagFile
{
public:
    enum class Mode {
        Read, ///< read only
        ReadWrite, ///< an existing file, for reading and writing
    };

    TagFile(const std::filesystem::path &path, Mode mode);
    ~TagFile();
    TagFile(const TagFile &) = delete;
    TagFile &operator=(const TagFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

    /// Current size of the file, or -1 when it cannot be found.
    std::int64_t size() const;

    /// Takes an exclusive lock without waiting; false when another open file holds one. Writers
    /// take it so that two rewrites of one file never interleave, and so that a program that
    /// holds the file locked keeps it from being changed here.
    bool tryLock();

    /// Closes the file and reports whether the close succeeded (some file systems report a
    /// failed write only here). Closing a closed file succeeds.
    bool close();

private:
    int m_fd = -1;
};
