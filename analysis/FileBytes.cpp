/*
 * Reads a file through a cached buffer. Each read returns a view into that buffer, taken from what
 * is already held or from a fresh fill at the asked offset. The size is taken when the file is
 * opened, and it is lowered when a read comes back short.
 */
#include "FileBytes.h"

#include <algorithm>

FileBytes::FileBytes(const std::filesystem::path &path, std::size_t chunkBytes)
    : m_file(path)
    , m_size(m_file.size())
    , m_chunkBytes(chunkBytes)
{ }

std::span<const std::uint8_t> FileBytes::read(std::int64_t offset, std::size_t count)
{
    // After one failed read, every later read returns empty.
    if (!m_file.isOpen() || m_failed || offset < 0 || offset >= m_size)
        return {};
    // The request is clamped to the file's end: with size 100, offset 90 and count 20, wanted is
    // 10.
    const auto wanted
        = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - offset));
    const bool buffered = offset >= m_bufferOffset
        && offset + static_cast<std::int64_t>(wanted)
            <= m_bufferOffset + static_cast<std::int64_t>(m_bufferLength);
    if (!buffered) {
        // A refill takes at least chunkBytes but never goes past the end: with chunkBytes 4096,
        // offset 0, size 100 and wanted 4, fill is 100.
        const std::size_t fill = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(std::max(wanted, m_chunkBytes)), m_size - offset));
        if (m_buffer.size() < fill)
            m_buffer.resize(fill);
        const std::int64_t got = m_file.readAt(offset, m_buffer.data(), fill);
        if (got < 0) {
            m_failed = true;
            m_bufferLength = 0;
            return {};
        }
        m_bytesRead += got;
        m_bufferOffset = offset;
        m_bufferLength = static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < fill)
            m_size = offset + got; // the file shrank while we read it: its end is here now
    }
    const auto start = static_cast<std::size_t>(offset - m_bufferOffset);
    // After a short read, the view stops at the bytes actually held.
    return std::span<const std::uint8_t>(m_buffer).subspan(start, std::min(wanted, m_bufferLength - start));
}
