/*
 * Edits INI text while keeping every other byte as it was. Lines re-parses the whole text on each
 * call into the offsets of each line, its kind, name and value. Find and Set walk those lines,
 * tracking the current section, and compare names trimmed and case-insensitively in ASCII. Set
 * replaces an existing key's value in place, else adds the key after its section's last key, else
 * appends a new section, using the text's own line ending.
 */
#include "IniDocument.h"

#include <algorithm>
#include <utility>

namespace {

// The BOM is skipped only at the very start of the text, on the first line.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesMatch(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    // std::ranges::equal also compares lengths, so "Key" matches " key " but not "keys".
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

IniDocument::IniDocument(std::string text)
    : m_text(std::move(text))
{ }

std::vector<IniDocument::Line> IniDocument::Lines() const
{
    const std::string_view all = m_text;
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        const std::size_t newline = all.find('\n', pos);
        line.end = newline == std::string_view::npos ? all.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? all.size() : newline;
        // A CR is dropped only when it is followed by '\n'; a lone CR at the end of the text stays
        // part of the content.
        if (line.contentEnd > pos && all[line.contentEnd - 1] == '\r' && newline != std::string_view::npos)
            --line.contentEnd;
        pos = line.end;

        std::size_t contentBegin = line.begin;
        if (line.begin == 0 && all.starts_with(Utf8Bom))
            contentBegin = std::min(Utf8Bom.size(), line.contentEnd);
        const std::string_view content = all.substr(contentBegin, line.contentEnd - contentBegin);
        const std::string_view trimmed = Trim(content);

        // A '[' line without ']' keeps the default kind, so it neither opens a section nor ends
        // one.
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            // blank line or comment
        } else if (trimmed.front() == '[') {
            const std::size_t close = trimmed.find(']');
            if (close != std::string_view::npos) {
                line.kind = Line::Kind::Section;
                line.name = Trim(trimmed.substr(1, close - 1));
            }
        } else if (const std::size_t assign = content.find('='); assign != std::string_view::npos) {
            line.kind = Line::Kind::Key;
            line.name = Trim(content.substr(0, assign));
            line.assignEnd = contentBegin + assign + 1;
            line.value = Trim(content.substr(assign + 1));
        }
        lines.push_back(line);
    }
    return lines;
}

std::string_view IniDocument::LineEnding() const
{
    const std::size_t newline = m_text.find('\n');
    // Only the first newline decides; text with no newline gets "\n".
    if (newline != std::string::npos && newline > 0 && m_text[newline - 1] == '\r')
        return "\r\n";
    return "\n";
}

std::optional<std::string_view> IniDocument::Find(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const Line &line : Lines()) {
        // A repeated header resumes matching, so a key under any occurrence of the section is
        // found, the first one winning.
        if (line.kind == Line::Kind::Section)
            inSection = NamesMatch(line.name, section);
        else if (line.kind == Line::Kind::Key && inSection && NamesMatch(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    // Rejected input returns false and leaves the text unchanged.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return false;
    // A ']' would end the header early, and an '=' would split the key.
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return false;
    // Such a key would read back as a section header or a comment.
    if (!key.empty() && (key.front() == '[' || key.front() == ';' || key.front() == '#'))
        return false;

    const std::vector<Line> lines = Lines();

    // An existing key: replace what follows "=" up to the line ending. The blanks after "=" stay
    // so that a hand-aligned "key = value" keeps its look.
    bool inSection = false;
    for (const Line &line : lines) {
        if (line.kind == Line::Kind::Section) {
            inSection = NamesMatch(line.name, section);
        } else if (line.kind == Line::Kind::Key && inSection && NamesMatch(line.name, key)) {
            std::size_t valueBegin = line.assignEnd;
            // For "key = old", the value "new" gives "key = new", while an empty value gives "key
            // =", since the blanks are replaced with it.
            if (!value.empty())
                while (valueBegin < line.contentEnd && IsBlank(m_text[valueBegin]))
                    ++valueBegin;
            m_text.replace(valueBegin, line.contentEnd - valueBegin, value);
            return true;
        }
    }

    const std::string_view eol = LineEnding();
    const std::string keyLine = std::string(key) + "=" + std::string(value) + std::string(eol);

    // The section's first occurrence: the new key goes after its last key, so that blank lines and
    // comments in front of the next section stay with that section.
    const auto header = std::ranges::find_if(lines,
        [&](const Line &line) { return line.kind == Line::Kind::Section && NamesMatch(line.name, section); });
    if (header != lines.end()) {
        auto last = header;
        for (auto it = header + 1; it != lines.end() && it->kind != Line::Kind::Section; ++it)
            if (it->kind == Line::Kind::Key)
                last = it;
        // When the last key (or the header, if the section has no keys) ends the text without a
        // newline, a line ending is put in front.
        std::string insert = last->contentEnd == last->end ? std::string(eol) + keyLine : keyLine;
        // The key always goes into the section's first occurrence, even when later occurrences
        // exist.
        m_text.insert(last->end, insert);
        return true;
    }

    // Ensures the new section header starts on a line of its own.
    if (!m_text.empty() && m_text.back() != '\n')
        m_text += eol;
    m_text += "[" + std::string(section) + "]" + std::string(eol) + keyLine;
    return true;
}
