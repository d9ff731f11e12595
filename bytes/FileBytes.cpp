/*
 * Answers each read from one of two buffered pieces of the file, refilling the piece not served
 * last only when neither holds the whole range asked for. m_recent names the piece served last, so
 * a fill replaces the other one and the last-used range survives a single jump elsewhere. After a
 * read error the failed flag stays set and every later read returns an empty span.
 */
#include "FileBytes.h"

#include "FileIo.h"

#include <algorithm>

FileBytes::FileBytes(int descriptor, std::int64_t start, std::int64_t size, std::size_t chunkBytes)
    : m_descriptor(descriptor)
    , m_start(start)
    , m_size(descriptor >= 0 ? std::max<std::int64_t>(size, 0) : 0)
    , m_chunkBytes(chunkBytes)
{ }

std::span<const std::uint8_t> FileBytes::read(std::int64_t offset, std::size_t count)
{
    if (m_failed || offset < 0 || offset >= m_size)
        return {};
    // Cut to the bytes left before the end: with a size of 100, offset 90 and count 20, wanted is
    // 10.
    const auto wanted
        = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), m_size - offset));
    if (!m_pieces[m_recent].holds(offset, wanted)) {
        if (m_pieces[1 - m_recent].holds(offset, wanted)) {
            m_recent = 1 - m_recent;
        } else {
            m_recent = 1 - m_recent;
            Piece &piece = m_pieces[m_recent];
            // At least chunkBytes, never past the end; with chunkBytes 0 only the wanted bytes are
            // read, and the buffer only grows, never shrinks.
            const auto fill = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(std::max(wanted, m_chunkBytes)), m_size - offset));
            if (piece.bytes.size() < fill)
                piece.bytes.resize(fill);
            const std::int64_t got = ReadAt(m_descriptor, m_start + offset, piece.bytes.data(), fill);
            if (got < 0) {
                m_failed = true;
                piece.length = 0;
                return {};
            }
            piece.offset = offset;
            piece.length = static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < fill)
                m_size = offset + got; // the file shrank while we read it: its end is here now
        }
    }
    const Piece &piece = m_pieces[m_recent];
    const auto start = static_cast<std::size_t>(offset - piece.offset);
    // The piece may be shorter than wanted after a short read, so the span is limited to what the
    // piece really holds.
    return std::span<const std::uint8_t>(piece.bytes).subspan(start, std::min(wanted, piece.length - start));
}
