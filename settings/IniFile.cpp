#include "IniFile.h"

#include "IniDocument.h"
#include "ReplacementFile.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::filesystem::path &path, std::string &text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadResult::Failed;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::optional<std::int32_t> ParseDecimal(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // from_chars takes "-" but not "+", and the digits must be checked first so that "+-1" fails.
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    if (text.front() == '+')
        text = digits;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// Writes `text` to a temporary file beside `target` and renames it over `target`. `existing` is the
/// status of the file being replaced, or null for a new file.
bool ReplaceFile(const std::filesystem::path &target, std::string_view text, const struct stat *existing)
{
    // A new file is made as open(2) makes it, the umask applied; one that replaces a file takes over
    // its owner and permissions.
    ReplacementFile file(
        target, target.filename().string() + ".tmp-", "", existing ? S_IRUSR | S_IWUSR : 0666);
    if (!file.isOpen() || (existing && !file.takeOver(*existing)))
        return false;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size());
    return file.write(bytes) && file.commit();
}

} // namespace

IniFile::IniFile(std::filesystem::path path)
    : m_path(std::move(path))
{ }

std::string IniFile::ReadString(
    std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    std::string text;
    if (ReadWholeFile(m_path, text) != ReadResult::Ok)
        return std::string(defaultValue);
    const IniDocument document(std::move(text));
    const std::optional<std::string_view> value = document.Find(section, key);
    if (!value)
        return std::string(defaultValue);
    return std::string(value->substr(0, MaxValueBytes));
}

std::int32_t IniFile::ReadInteger(
    std::string_view section, std::string_view key, std::int32_t defaultValue) const
{
    std::string text;
    if (ReadWholeFile(m_path, text) != ReadResult::Ok)
        return defaultValue;
    const IniDocument document(std::move(text));
    const std::optional<std::string_view> value = document.Find(section, key);
    if (!value)
        return defaultValue;
    return ParseDecimal(*value).value_or(defaultValue);
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Replacing a symbolic link by a plain file would cut it off from where it points; write the file
    // it leads to instead.
    std::error_code error;
    std::filesystem::path target = m_path;
    if (std::filesystem::is_symlink(target, error)) {
        target = std::filesystem::weakly_canonical(m_path, error);
        if (error)
            return false;
    }

    std::string text;
    const ReadResult read = ReadWholeFile(target, text);
    if (read == ReadResult::Failed)
        return false;

    struct stat status = {};
    const bool exists = read == ReadResult::Ok;
    if (exists) {
        if (::stat(target.c_str(), &status) != 0)
            return false;
        // Root passes every permission check; a file without any write bit is read-only all the same.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
            return false;
    }

    IniDocument document(std::move(text));
    if (!document.Set(section, key, value))
        return false;

    if (!exists && target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error)
            return false;
    }
    return ReplaceFile(target, document.text(), exists ? &status : nullptr);
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    return WriteString(section, key, std::to_string(value));
}
