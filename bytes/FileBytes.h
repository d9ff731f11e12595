#pragma once

#include "ByteSource.h"

#include <array>
#include <vector>

/// A stretch of an open file, `size` bytes from `start`, read through two buffers: a read inside a
/// buffered piece costs nothing, any other read fills the older buffer from that offset on with at
/// least `chunkBytes` bytes. Walking forward through a file therefore reads it once, in pieces of
/// `chunkBytes`, and a look at the file's end between looks at its start does not make the start be
/// read again. With `chunkBytes` 0 a read takes only what is asked for, so that a walk over a tag's
/// frames reads their headers and not the pictures between them.
///
/// The descriptor is borrowed and must stay open while the object reads from it.
class FileBytes : public ByteSource
{
public:
    FileBytes(int descriptor, std::int64_t start, std::int64_t size, std::size_t chunkBytes);

    /// The size given, or where a read found the file to end, when it shrank meanwhile.
    std::int64_t size() const override { return m_size; }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override;
    bool failed() const override { return m_failed; }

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

    int m_descriptor;
    std::int64_t m_start;
    std::int64_t m_size;
    std::size_t m_chunkBytes;
    std::array<Piece, 2> m_pieces;
    std::size_t m_recent = 0; // the piece read from last
    bool m_failed = false;
};
