/*
 * Returns a view into the buffer, cut at its end; an offset outside it gives an empty span.
 */
#include "SpanBytes.h"

#include <algorithm>

std::span<const std::uint8_t> SpanBytes::read(std::int64_t offset, std::size_t count)
{
    if (offset < 0 || offset >= size())
        return {};
    const auto start = static_cast<std::size_t>(offset);
    return m_bytes.subspan(start, std::min(count, m_bytes.size() - start));
}
