#include "HeaderSearch.h"

#include "SourceFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;
constexpr std::size_t WindowSize = 4;

// ID3v2 header: "ID3", version and revision (never 0xFF), flags, and a synchsafe size whose
// four bytes all keep their top bit clear. Flag 0x10 announces a 10-byte footer after the tag.
bool IsId3v2Header(const std::uint8_t *h)
{
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] != 0xFF && h[4] != 0xFF
        && ((h[6] | h[7] | h[8] | h[9]) & 0x80) == 0;
}

std::int64_t Id3v2TotalSize(const std::uint8_t *h)
{
    const std::int64_t body = (std::int64_t { h[6] } << 21) | (std::int64_t { h[7] } << 14)
        | (std::int64_t { h[8] } << 7) | std::int64_t { h[9] };
    const std::int64_t footer = (h[5] & 0x10) != 0 ? 10 : 0;
    return 10 + body + footer;
}

} // namespace

std::int64_t SkipLeadingTags(const SourceFile &file)
{
    std::int64_t position = 0;
    std::uint8_t header[10];
    while (file.readAt(position, header, sizeof header) == static_cast<std::int64_t>(sizeof header)
           && IsId3v2Header(header)) {
        const std::int64_t end = position + Id3v2TotalSize(header);
        if (end > file.size())
            break;
        position = end;
    }
    return position;
}

HeaderSearch FindFrameHeader(const std::filesystem::path &path)
{
    HeaderSearch search;
    const SourceFile file(path);
    if (!file.isOpen()) {
        search.outcome = file.missing() ? HeaderSearch::Outcome::Missing : HeaderSearch::Outcome::Unreadable;
        return search;
    }
    std::int64_t fileSize = file.size();
    const std::int64_t start = SkipLeadingTags(file);
    search.fileSize = fileSize;
    search.searchStart = start;

    // Chunks overlap by three bytes so that every window starting inside a chunk is complete.
    std::vector<std::uint8_t> chunk(ChunkSize + WindowSize - 1);
    for (std::int64_t chunkStart = start; chunkStart < fileSize; chunkStart += ChunkSize) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(chunk.size()), fileSize - chunkStart));
        const std::int64_t got = file.readAt(chunkStart, chunk.data(), wanted);
        if (got < 0) {
            search.outcome = HeaderSearch::Outcome::Unreadable;
            return search;
        }
        if (static_cast<std::size_t>(got) < wanted)
            fileSize = chunkStart + got; // the file shrank under us: its end is here now

        // Byte k of the window at `offset`, as a 4-byte read there leaves it.
        const auto windowByte = [&](std::int64_t offset, std::int64_t k) -> std::uint8_t {
            if (k >= fileSize - start)
                return 0;
            const std::int64_t at = std::min(offset + k, fileSize - 1);
            return chunk[static_cast<std::size_t>(at - chunkStart)];
        };

        const std::uint8_t *const begin = chunk.data();
        const std::uint8_t *const end
            = begin + std::min<std::int64_t>(static_cast<std::int64_t>(ChunkSize), fileSize - chunkStart);
        for (const std::uint8_t *p = begin; p < end; ++p) {
            p = static_cast<const std::uint8_t *>(std::memchr(p, 0xFF, static_cast<std::size_t>(end - p)));
            if (p == nullptr)
                break;
            const std::int64_t offset = chunkStart + (p - begin);
            if ((windowByte(offset, 1) & 0xE0) == 0xE0) {
                search.outcome = HeaderSearch::Outcome::Found;
                search.fileSize = fileSize;
                search.headerOffset = offset;
                for (std::size_t k = 0; k < WindowSize; ++k)
                    search.headerBytes[k] = windowByte(offset, static_cast<std::int64_t>(k));
                return search;
            }
        }
    }
    search.fileSize = fileSize;
    search.outcome = HeaderSearch::Outcome::NoHeader;
    return search;
}
