/*
 * A TagReader over bytes someone else keeps alive; the span only refers to them, so each read is a
 * view into that memory.
 */
#pragma once

#include "TagReader.h"

/// Bytes in memory, handed out without copying.
class MemoryTagReader final : public TagReader
{
public:
    explicit MemoryTagReader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes)
    { }

    std::int64_t size() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override;

private:
    std::span<const std::uint8_t> m_bytes;
};
