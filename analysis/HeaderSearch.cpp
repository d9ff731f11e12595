#include "HeaderSearch.h"

#include "ByteSource.h"
#include "FileBytes.h"
#include "SourceFile.h"
#include "TagBounds.h"

#include <algorithm>
#include <cstring>

namespace {

// Most files have their sync in the first bytes searched, so the pieces read start small.
constexpr std::size_t FirstChunkBytes = 4 * 1024;
constexpr std::size_t LargestChunkBytes = 64 * 1024;
constexpr std::int64_t WindowBytes = 4;

} // namespace

HeaderSearch FindFrameHeader(ByteSource &bytes, std::int64_t start)
{
    HeaderSearch search;
    search.fileSize = bytes.size();
    search.searchStart = start;

    std::size_t chunkBytes = FirstChunkBytes;
    for (std::int64_t chunkStart = start; chunkStart < search.fileSize;) {
        // Chunks overlap by three bytes so that every window starting inside a chunk is complete.
        const auto chunk = bytes.read(chunkStart, chunkBytes + WindowBytes - 1);
        if (chunk.empty()) {
            if (bytes.failed())
                search.outcome = HeaderSearch::Outcome::Unreadable;
            break;
        }
        const std::int64_t fileSize = bytes.size(); // a file that shrinks ends where the read ended

        // Byte k of the window at `offset`, as a 4-byte read there leaves it.
        const auto windowByte = [&](std::int64_t offset, std::int64_t k) -> std::uint8_t {
            if (k >= fileSize - start)
                return 0;
            const std::int64_t at = std::min(offset + k, fileSize - 1);
            return chunk[static_cast<std::size_t>(at - chunkStart)];
        };

        const std::uint8_t *const begin = chunk.data();
        const std::uint8_t *const end = begin + std::min(chunk.size(), chunkBytes);
        for (const std::uint8_t *p = begin; p < end; ++p) {
            p = static_cast<const std::uint8_t *>(std::memchr(p, 0xFF, static_cast<std::size_t>(end - p)));
            if (p == nullptr)
                break;
            const std::int64_t offset = chunkStart + (p - begin);
            if ((windowByte(offset, 1) & 0xE0) == 0xE0) {
                search.outcome = HeaderSearch::Outcome::Found;
                search.fileSize = fileSize;
                search.headerOffset = offset;
                for (std::int64_t k = 0; k < WindowBytes; ++k)
                    search.headerBytes[static_cast<std::size_t>(k)] = windowByte(offset, k);
                return search;
            }
        }
        chunkStart += static_cast<std::int64_t>(std::min(chunk.size(), chunkBytes));
        search.fileSize = fileSize;
        chunkBytes = std::min(chunkBytes * 2, LargestChunkBytes);
    }
    return search;
}

HeaderSearch FindFrameHeader(const std::filesystem::path &path)
{
    const SourceFile file(path);
    if (!file.isOpen()) {
        HeaderSearch search;
        search.outcome = file.missing() ? HeaderSearch::Outcome::Missing : HeaderSearch::Outcome::Unreadable;
        return search;
    }
    FileBytes bytes(file.descriptor(), 0, file.size(), LargestChunkBytes);
    return FindFrameHeader(bytes, FindTagBounds(bytes).leadingEnd);
}
