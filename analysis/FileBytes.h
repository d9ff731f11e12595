#pragma once

#include "ByteSource.h"
#include "SourceFile.h"

#include <vector>

/// A file opened for the analysis, read through one buffer: a read inside the buffered piece
/// costs nothing, any other read fills the buffer from that offset on. Walking forward through
/// a file therefore reads it once, in pieces of `chunkBytes`.
class FileBytes : public ByteSource
{
public:
    FileBytes(const std::filesystem::path &path, std::size_t chunkBytes);

    /// As SourceFile: closed for a missing path, a folder, a device or an unreadable file.
    bool isOpen() const { return m_file.isOpen(); }
    bool missing() const { return m_file.missing(); }

    std::int64_t size() const override { return m_size; }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override;
    bool failed() const override { return m_failed; }

    /// Bytes taken from the file so far.
    std::int64_t bytesRead() const { return m_bytesRead; }

private:
    SourceFile m_file;
    std::int64_t m_size = 0;
    std::size_t m_chunkBytes;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_bufferOffset = 0;
    std::size_t m_bufferLength = 0;
    std::int64_t m_bytesRead = 0;
    bool m_failed = false;
};
