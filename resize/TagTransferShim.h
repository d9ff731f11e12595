#pragma once

// Stands in for the descriptor-based tag transfer until it lands in tags/TagTransfer.h; removed
// then. The declarations are the ones that header is to hold.

#include <cstdint>
#include <functional>

struct TagTransferResult
{
    bool ok = false;
    int error = 0;
    bool rewritten = false;
};

/// A new empty file for a rewritten result, or -1 with errno set.
using NewResultFile = std::function<int()>;

/// Gives the result open as `result` the tag of the source open as `source`: in place when the new
/// tag fits the room the encoder's copy left, else the whole rewritten result goes into the file
/// `newFile` made (`rewritten`). `error` is the errno of the failing step.
TagTransferResult TransferTags(int source, int result, bool keepWholeTag, const NewResultFile &newFile);

/// The bytes the tags TransferTags puts on a result of the source open as `source` take there.
std::int64_t ResultTagBytes(int source, bool keepWholeTag);
