#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The last non-empty line of a stream of text, fed in pieces as it arrives. Lines end at '\n' or
/// '\r' (an encoder rewrites its progress line with '\r'); blanks around a line do not count. Memory
/// is bounded: a longer line keeps its first `limit` bytes.
class LastLine
{
public:
    static constexpr std::size_t DefaultLimit = 1024;

    explicit LastLine(std::size_t limit = DefaultLimit)
        : m_limit(limit)
    { }

    void append(std::string_view bytes);
    /// The last non-empty line so far, trimmed; a line not yet ended counts once it holds text.
    std::string text() const;
    void clear();

private:
    std::size_t m_limit;
    std::string m_current; // the line being written, at most m_limit bytes
    std::string m_last; // the last ended line that held text, trimmed
};
