#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

/// A settings file in INI form; IniDocument describes the format. Every operation opens the file,
/// does its work and closes it again: nothing is kept between operations, so a change made by another
/// program or another IniFile object is seen by the next operation.
class IniFile
{
public:
    /// Longest text value handed out, in bytes; longer values are cut.
    static constexpr std::size_t MaxValueBytes = 2047;

    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path &path() const { return m_path; }

    /// The value of `key` in `section`, cut to its first MaxValueBytes bytes. A missing or unreadable
    /// file, section or key gives `defaultValue`. A value's surrounding blanks are not part of it.
    std::string ReadString(
        std::string_view section, std::string_view key, std::string_view defaultValue) const;

    /// The value of `key` in `section` as a whole decimal number with an optional sign ("+" or "-") that
    /// fits 32 bits. Anything else reads as `defaultValue`: a missing key, an empty value, hexadecimal
    /// ("0x10"), fractions, exponents, trailing text ("12abc") or a number out of range.
    std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;

    /// Sets `key` in `section` to `value` (see IniDocument::Set). A missing file is created, together
    /// with missing parent folders. The new text is written completely to a temporary file beside the
    /// file, flushed to disk and then renamed over it, so the file is either old or new, never half
    /// written; it keeps its permissions, and a symbolic link is followed rather than replaced.
    ///
    /// Returns false, with the file unchanged and no temporary file left, when the value could not be
    /// written: the file is read-only (a file without any write bit counts as read-only even for root,
    /// who may write any file), the file exists but cannot be read, the folder does not allow the file
    /// to be created or replaced, the disk refuses the data, or IniDocument::Set refuses the names or
    /// the value.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    /// WriteString with `value` in decimal.
    bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

private:
    std::filesystem::path m_path;
};
