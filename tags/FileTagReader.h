#pragma once

#include "TagReader.h"

#include <vector>

class TagFile;

/// A stretch of an open file: `size` bytes from `start` (fewer when the file is shorter). Each
/// read is one read from the file into a buffer of the reader's own.
class FileTagReader final : public TagReader
{
public:
    FileTagReader(const TagFile &file, std::int64_t start, std::int64_t size);

    std::int64_t size() const override { return m_size; }
    std::span<const std::uint8_t> read(std::int64_t offset, std::size_t count) override;

private:
    const TagFile &m_file;
    std::int64_t m_start;
    std::int64_t m_size;
    std::vector<std::uint8_t> m_buffer;
};
