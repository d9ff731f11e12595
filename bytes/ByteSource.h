#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// Random access to the bytes of a file or of a buffer, so that the parsers work on either: the
/// program reads files, the tests and the fuzzers hand in memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    /// The length in bytes.
    virtual std::int64_t size() const = 0;

    /// Up to `count` bytes at `offset`: fewer only at the end, none past it or after a read error.
    /// The span stays valid until the next call.
    virtual std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) = 0;

    /// A read has failed (as opposed to having reached the end).
    virtual bool failed() const = 0;
};
