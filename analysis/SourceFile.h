#pragma once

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
    /// The size when the file was opened.
    std::int64_t size() const { return m_size; }
    /// For reading through FileBytes; -1 when closed.
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
    bool m_missing = false;
    std::int64_t m_size = 0;
};
