#pragma once

#include "MountInfo.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where results go when they are written into a folder that mirrors the sources' folders, such as
/// a player's card. Paths are bytes as the file system gives them; a name need not be valid UTF-8.

/// The deepest folder that holds all `sources`, by whole components ("/m/Ab" and "/m/A" share "/m");
/// one source gives its own folder, no sources an empty path. Taken as written, links not resolved.
std::filesystem::path CommonRoot(const std::vector<std::filesystem::path> &sources);

/// The result of `source` below `targetFolder`, at the source's place relative to `root` and under
/// the source's own name: root "/m", folder "/card" and "/m/A/b.mp3" give "/card/A/b.mp3". Where the
/// file system restricts names, every component below `targetFolder` goes through `RestrictedName`.
/// Empty when `source` does not lie below `root`.
std::filesystem::path MirroredTarget(const std::filesystem::path &source, const std::filesystem::path &root,
    const std::filesystem::path &targetFolder, FileSystemKind kind);

/// One name (of a folder or a file) as FAT, exFAT and NTFS take it: \ : * ? " < > | and the bytes
/// 0x01-0x1F and 0x7F become '_', trailing dots and blanks go, a name longer than 255 UTF-16 code units
/// is cut at a character to fit, keeping its extension, and a name left empty becomes "_". Invalid
/// UTF-8 bytes count as one unit each and are kept.
std::string RestrictedName(std::string_view name);

/// For each target (in the order the sources are run), the index of the earlier target it is the same
/// file as, or nothing when it is the first of its name. With `ignoresCase`, names that differ only in
/// letter case are the same (ASCII and Unicode simple case folding).
std::vector<std::optional<std::size_t>> TargetCollisions(
    const std::vector<std::filesystem::path> &targets, bool ignoresCase);

/// True when a regular file lies at `target` (not through a link) and was modified later than
/// `source`, to the nanosecond; the same time is not later. Lets a card be filled a bit at a time.
bool ExistingTargetIsNewer(const std::filesystem::path &target, const std::filesystem::path &source);

/// True when `path` is `folder` or lies below it, comparing the real paths by whole components.
bool IsInside(const std::filesystem::path &path, const std::filesystem::path &folder);

/// The absolute path with links resolved as far as it exists, the rest taken lexically, and without a
/// trailing separator.
std::filesystem::path RealPath(const std::filesystem::path &path);

/// True when the components of `folder` lead those of `path` (both as written, normalised).
bool IsLexicallyInside(const std::filesystem::path &path, const std::filesystem::path &folder);
