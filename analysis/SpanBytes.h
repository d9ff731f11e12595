/*
 * Presents an in-memory byte span as a ByteSource, so the analysis can run on buffers; reads stay
 * within the span and never fail.
 */
#pragma once

#include "ByteSource.h"

#include <algorithm>

/// A buffer as a ByteSource; the buffer must outlive it.
class SpanBytes : public ByteSource
{
public:
    explicit SpanBytes(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    { }

    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }

    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override
    {
        // An offset outside the buffer, including one exactly at its end, gives an empty span.
        if (offset < 0 || offset >= size())
            return {};
        const auto start = static_cast<std::size_t>(offset);
        // A read that runs past the end is shortened: 10 bytes asked for at offset 8 of 12 give 4.
        return m_bytes.subspan(start, std::min(count, m_bytes.size() - start));
    }

    bool failed() const override { return false; }

private:
    std::span<const std::uint8_t> m_bytes;
};
