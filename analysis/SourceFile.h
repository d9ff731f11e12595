#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

/// A regular file opened read-only for the analysis. Opening never blocks and never shows
/// anything: a missing path, a folder, a device or a file without read permission simply
/// leaves the object closed, and `missing()` tells the first case from the others.
class SourceFile
{
public:
    explicit SourceFile(const std::filesystem::path &path);
    ~SourceFile();
    SourceFile(const SourceFile &) = delete;
    SourceFile &operator=(const SourceFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool missing() const { return m_missing; }
    std::int64_t size() const { return m_size; }

    /// Reads up to `count` bytes at `offset`; returns the number read (short only at the end of
    /// the file) or -1 on a read error.
    std::int64_t readAt(std::int64_t offset, std::uint8_t *buffer, std::size_t count) const;

private:
    int m_fd = -1;
    bool m_missing = false;
    std::int64_t m_size = 0;
};
