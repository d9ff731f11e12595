/*
 * Hands out subspans of the borrowed bytes; an offset outside them gives an empty span.
 */
#include "MemoryTagReader.h"

#include <algorithm>

std::span<const std::uint8_t> MemoryTagReader::read(std::int64_t offset, std::size_t count)
{
    if (offset < 0 || offset >= size())
        return {};
    const auto at = static_cast<std::size_t>(offset);
    // With 100 bytes, read(90, 20) yields only the last 10 bytes.
    return m_bytes.subspan(at, std::min(count, m_bytes.size() - at));
}
