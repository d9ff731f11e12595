#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

/// Where the user's Trash folders are looked for. Taken from the process by `FromProcess`; tests
/// point it into a folder of their own.
struct TrashEnvironment
{
    std::filesystem::path home;
    /// $XDG_DATA_HOME; empty (or relative, which is ignored) means $HOME/.local/share.
    std::filesystem::path dataHome;
    uid_t uid = 0;
    /// The mount table in /proc/self/mountinfo form; it decides the top folder of a file system.
    std::filesystem::path mountTable = "/proc/self/mountinfo";

    static TrashEnvironment FromProcess();
};

/// Why no Trash could take a file, with the folder last tried and the system's error.
struct TrashProblem
{
    std::filesystem::path folder;
    int error = 0;
};

/// One Trash folder (with its `files` and `info` folders) on the file system of a file, chosen in
/// the freedesktop order: the home Trash when it lies on the same mounted file system, else
/// `$topdir/.Trash/$uid` when `$topdir/.Trash` is a sticky folder and not a link, else
/// `$topdir/.Trash-$uid`. A file moves into it by a plain rename.
class Trash
{
public:
    /// The Trash for a file in `folder` (an existing folder), made when missing; nothing, with the
    /// reason in `problem`, when none on that file system can be used.
    static std::optional<Trash> ForFolder(
        const std::filesystem::path &folder, const TrashEnvironment &environment, TrashProblem &problem);

    const std::filesystem::path &root() const { return m_root; }
    std::filesystem::path files() const { return m_root / "files"; }
    std::filesystem::path info() const { return m_root / "info"; }
    /// The mount point the `Path=` entries are relative to; empty for the home Trash (absolute).
    const std::filesystem::path &topFolder() const { return m_top; }

    /// The `Path=` value for an absolute, link-free path.
    std::string pathEntry(const std::filesystem::path &original) const;

    /// Claims a unique name (`<name>`, `<name>.2`, ...) by creating `info/<entry>.trashinfo`
    /// exclusively and writing the record for `original` into it, flushed; `files/<entry>` is then
    /// free. Returns the entry name, or nothing with errno set.
    std::optional<std::string> createEntry(const std::filesystem::path &original) const;
    /// Removes the record of an entry whose file never arrived.
    void removeEntry(const std::string &entry) const;
    /// An entry whose record names `original` but whose file is missing, if any.
    std::optional<std::string> findUnfilledEntry(const std::filesystem::path &original) const;

private:
    Trash(std::filesystem::path root, std::filesystem::path top);

    std::filesystem::path m_root;
    std::filesystem::path m_top;
};
