/*
 * Gives TagReader access to a window of a TagFile, clamped to the file's length when it is built.
 */
#include "FileTagReader.h"

#include "TagFile.h"

#include <algorithm>

FileTagReader::FileTagReader(const TagFile &file, std::int64_t start, std::int64_t size)
    : m_file(file)
    , m_start(start)
    , m_size(std::max<std::int64_t>(0, std::min(size, file.size() - start)))
{ }

std::span<const std::uint8_t> FileTagReader::read(std::int64_t offset, std::size_t count)
{
    if (offset < 0 || offset >= m_size)
        return {};
    count
        = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - offset));
    m_buffer.resize(count);
    const std::int64_t got = m_file.readAt(m_start + offset, m_buffer.data(), count);
    if (got < 0)
        return {};
    // Points into m_buffer, so the span stays valid only until the next read. A short read yields
    // fewer bytes than asked for.
    return std::span<const std::uint8_t>(m_buffer.data(), static_cast<std::size_t>(got));
}
