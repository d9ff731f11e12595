#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Reads and writes at a position of an open file, whole: the calls repeat after a short count or
// an interrupted call, so callers see one result for the whole range. None of them uses or moves
// the descriptor's file offset, so a descriptor shared with others is safe to use.

/// Reads up to `count` bytes at `offset` of the open file `descriptor`; returns the number read
/// (short only at the end of the file) or -1 on a read error, errno telling which.
std::int64_t ReadAt(int descriptor, std::int64_t offset, void *buffer, std::size_t count);

/// Writes all `count` bytes at `offset`; false on any error, a full disk included, errno telling
/// which.
bool WriteAt(int descriptor, std::int64_t offset, const void *buffer, std::size_t count);

/// The current size of the open file, or -1 with errno set.
std::int64_t FileSize(int descriptor);

/// Writes all `bytes` at the end of the file as its size gives it. On failure the file is cut
/// back to its old length, so that no part of the bytes stays behind, and errno tells the failure
/// of the write.
bool AppendWhole(int descriptor, std::span<const std::uint8_t> bytes);
