/*
 * Splits the fed text at every '\r' or '\n' and keeps two things: the unfinished line, capped at
 * the limit, and the last ended line that held text, trimmed. text() prefers the unfinished line
 * once it holds text.
 */
#include "LastLine.h"

#include <algorithm>

namespace {

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\f\v";
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

} // namespace

void LastLine::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        const std::string_view piece = bytes.substr(0, end);
        // Only the room left is appended: with a limit of 1024 and 1000 bytes held, at most 24
        // more are kept.
        m_current.append(piece.substr(0, m_limit - std::min(m_limit, m_current.size())));
        if (end == std::string_view::npos)
            return;
        const std::string_view line = Trimmed(m_current);
        // A "\r\n" pair ends an empty line between the two bytes, and this check keeps that empty
        // line from erasing m_last.
        if (!line.empty())
            m_last.assign(line);
        m_current.clear();
        bytes.remove_prefix(end + 1);
    }
}

std::string LastLine::text() const
{
    const std::string_view current = Trimmed(m_current);
    return std::string(current.empty() ? std::string_view(m_last) : current);
}

void LastLine::clear()
{
    m_current.clear();
    m_last.clear();
}
