#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// What a file system lets a result's name be.
struct FileSystemKind
{
    /// The characters \ : * ? " < > | and control characters cannot be in a name, a name cannot end
    /// in a dot or a blank, and a name holds at most 255 UTF-16 code units (FAT, exFAT, NTFS).
    bool restrictsNames = false;
    /// Names that differ only in letter case are the same file there.
    bool ignoresCase = false;

    bool operator==(const FileSystemKind &) const = default;
};

/// One line of a mountinfo table, with the escapes (\040 for a blank) undone.
struct MountEntry
{
    std::filesystem::path mountPoint;
    /// "ext4", "vfat", "fuseblk", "fuse.exfat" …
    std::string type;
    /// The device or the name the file system was mounted from.
    std::string source;
    std::string superOptions;
};

/// The mounts of a process as /proc/<pid>/mountinfo lists them.
class MountInfo
{
public:
    /// Reads a mountinfo text; lines that do not have the fields are passed over.
    static MountInfo Parse(std::string_view text);
    /// The mounts this process sees; empty when /proc cannot be read.
    static MountInfo ReadOwn();

    const std::vector<MountEntry> &mounts() const { return m_mounts; }

    /// The mount that holds `realPath` (absolute, links resolved): the one whose mount point is the
    /// longest leading run of its components; of mounts on the same point the last, which is on top.
    /// Null when no mount point is a prefix.
    const MountEntry *MountOf(const std::filesystem::path &realPath) const;

    /// The kind of the file system holding `path`, found by its real path (the part of it that
    /// exists). A plain kind when no mount holds it.
    FileSystemKind KindOf(const std::filesystem::path &path) const;

    /// The kind of a file system as the kernel names it.
    static FileSystemKind KindOfMount(const MountEntry &mount);

private:
    std::vector<MountEntry> m_mounts;
};
