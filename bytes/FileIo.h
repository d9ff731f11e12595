#pragma once

#include <cstddef>
#include <cstdint>

// Reads and writes at a position of an open file, whole: the calls repeat after a short count or
// an interrupted call, so callers see one result for the whole range.

/// Reads up to `count` bytes at `offset` of the open file `descriptor`; returns the number read
/// (short only at the end of the file) or -1 on a read error.
std::int64_t ReadAt(int descriptor, std::int64_t offset, void *buffer, std::size_t count);

/// Writes all `count` bytes at `offset`; false on any error, a full disk included.
bool WriteAt(int descriptor, std::int64_t offset, const void *buffer, std::size_t count);
