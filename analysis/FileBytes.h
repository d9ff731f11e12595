#pragma once

#include "ByteSource.h"
#include "SourceFile.h"

#include <array>
#include <vector>

/// A file opened for the analysis, read through two buffers: a read inside a buffered piece costs
/// nothing, any other read fills the older buffer from that offset on. Walking forward through a
/// file therefore reads it once, in pieces of `chunkBytes`, and a look at the file's end between
/// looks at its start does not make the start be read again.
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
    struct Piece
    {
        std::vector<std::uint8_t> bytes;
        std::int64_t offset = 0;
        std::size_t length = 0;
        bool holds(std::int64_t from, std::size_t count) const
        {
            return from >= offset
                && from + static_cast<std::int64_t>(count) <= offset + static_cast<std::int64_t>(length);
        }
    };

    SourceFile m_file;
    std::int64_t m_size = 0;
    std::size_t m_chunkBytes;
    std::array<Piece, 2> m_pieces;
    std::size_t m_recent = 0; // the piece read from last
    std::int64_t m_bytesRead = 0;
    bool m_failed = false;
};
