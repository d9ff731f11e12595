#pragma once

#include "ByteSource.h"

/// A buffer as a ByteSource, handed out without copying; the buffer must outlive it.
class SpanBytes : public ByteSource
{
public:
    explicit SpanBytes(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    { }

    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override;
    bool failed() const override { return false; }

private:
    std::span<const std::uint8_t> m_bytes;
};
