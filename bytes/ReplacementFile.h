#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include <sys/types.h>

struct stat;

/// A new file that takes the place of `target` only once it is complete. It is written under a
/// temporary name in the target's folder, created exclusively and never through a link; `commit`
/// flushes it to disk, closes it and renames it over the target in one step. Until then the target
/// is untouched, and a temporary that was not committed is removed when the object goes: a failure
/// at any step leaves the target as it was and no temporary behind.
class ReplacementFile
{
public:
    /// The temporary is exactly `temporary`, a name in the target's folder; nothing is created when
    /// anything (a file, a folder, a link) already has that name.
    ReplacementFile(std::filesystem::path target, std::filesystem::path temporary, mode_t mode);
    /// The temporary gets a name in the target's folder that no file has: `before`, six random
    /// letters or digits, `after`.
    ReplacementFile(
        std::filesystem::path target, std::string_view before, std::string_view after, mode_t mode);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    /// False when the temporary could not be made; every other call then fails.
    bool isOpen() const { return m_fd >= 0; }
    /// Empty when the temporary could not be made.
    const std::filesystem::path &temporary() const { return m_temporary; }
    /// The temporary, open for writing, for a writer that puts bytes at offsets of its own; use
    /// either this or `write`, which appends after what it wrote itself. -1 when not made.
    int descriptor() const { return m_fd; }

    /// Appends the bytes; false on any error, a full disk included.
    bool write(std::span<const std::uint8_t> bytes);
    /// Gives the new file the owner (where permitted: only root may give a file away, and then it
    /// should) and the permission bits of the file it replaces.
    bool takeOver(const struct stat &original);
    /// Flushes the new file to disk, closes it and renames it over the target; false when any step
    /// fails.
    bool commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    std::int64_t m_written = 0;
};
