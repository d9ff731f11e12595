#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

class ByteSource;

/// Where the first MPEG audio frame sync of a file lies.
struct HeaderSearch
{
    enum class Outcome { Missing, Unreadable, NoHeader, Found };

    Outcome outcome = Outcome::NoHeader;
    std::int64_t fileSize = 0;
    std::int64_t searchStart = 0; // first byte after the leading ID3v2 tags
    std::int64_t headerOffset = -1; // valid when Found
    std::array<std::uint8_t, 4> headerBytes {};
};

/// Finds the first offset from `start` on whose first eleven bits are all set. Only the outcomes
/// NoHeader, Found and (after a failed read) Unreadable occur.
///
/// The header bytes are those a 4-byte window read at that offset holds: near the end of the file
/// a short read leaves the window's later bytes as the previous read left them, which is always
/// the file's last byte, or zero where no read has reached yet.
HeaderSearch FindFrameHeader(ByteSource &bytes, std::int64_t start);

/// The same search in a file, from the end of its leading ID3v2 tags on (see TagBounds).
HeaderSearch FindFrameHeader(const std::filesystem::path &path);
