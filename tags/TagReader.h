#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// The bytes of a tag, fetched piece by piece as a reader of frames asks for them: from memory,
/// or from a file, so that a frame walk over a file reads frame headers and not the pictures
/// between them.
class TagReader
{
public:
    virtual ~TagReader() = default;

    /// Number of bytes there are to read.
    virtual std::int64_t size() const = 0;

    /// Up to `count` bytes at `offset`, fewer only at the end; valid until the next call. Empty
    /// at or past the end, and on a read error.
    virtual std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) = 0;
};
