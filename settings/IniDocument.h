#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The text of an INI file, held as bytes and read and edited line by line.
///
/// A line "[name]" starts a section (text after the "]" is ignored); a line "key=value" below it holds
/// a key. Section and key names match without regard to ASCII letter case and to surrounding blanks
/// (spaces and tabs); other bytes, UTF-8 included, compare exactly. A value is the text after the first
/// "=" without its surrounding blanks. Lines whose first non-blank character is ';' or '#' are
/// comments. Lines without "=", a "[" line without "]" and keys above the first section belong to no
/// section and are never read or edited. Where a key appears more than once the first one in the file
/// wins; sections with the same name read as one section. LF and CRLF line endings are both read, and a
/// leading UTF-8 byte order mark is skipped.
class IniDocument
{
public:
    explicit IniDocument(std::string text = {});

    const std::string &text() const { return m_text; }

    /// The value of `key` in `section` at its full length; nothing when the section or key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    /// Sets `key` in `section` to `value`, written unchanged.
    ///
    /// An existing key line keeps its bytes up to the value (the name as spelt in the file, the blanks
    /// around "=") and its line ending. A new key goes right after the last key of the section's first
    /// occurrence; a missing section is added at the end of the text. New names are stored without their
    /// surrounding blanks, and new lines end like the first line of the text (LF in a text without line
    /// breaks). Every other line stays as it was, byte for byte.
    ///
    /// Returns false, leaving the text unchanged, for what could not be read back as written: a line
    /// break in any argument, "]" in the section name, "=" in the key name, or a key name that would read
    /// as a section or a comment.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line
    {
        enum class Kind { Other, Section, Key };
        Kind kind = Kind::Other;
        std::size_t begin = 0; // first byte of the line
        std::size_t contentEnd = 0; // first byte of the line ending, or the end of the text
        std::size_t end = 0; // first byte after the line ending
        std::string_view name; // section or key name without surrounding blanks
        std::size_t assignEnd = 0; // key: first byte after the "="
        std::string_view value; // key: value without surrounding blanks
    };

    std::vector<Line> Lines() const;
    std::string_view LineEnding() const;

    std::string m_text;
};
