#include "RowKeyMaker.h"

#include "FileNames.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path with everything resolved that can be; a part that does not exist is kept as written.
fs::path Resolved(const fs::path &path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        resolved = fs::absolute(path, error).lexically_normal();
    return resolved;
}

bool IsPlainName(const fs::path &name)
{
    return !name.empty() && name != "." && name != "..";
}

} // namespace

const std::string &RowKeyMaker::resolvedFolder(const fs::path &folder)
{
    auto [entry, added] = m_folders.try_emplace(folder.native());
    if (added)
        entry->second = Resolved(folder).native();
    return entry->second;
}

RowKeys RowKeyMaker::keysOf(const QString &source, const QString &target)
{
    const fs::path sourcePath = LocalPath(source);
    const fs::path targetPath = LocalPath(target);
    RowKeys keys;
    std::error_code error;
    if (IsPlainName(sourcePath.filename()) && !fs::is_symlink(fs::symlink_status(sourcePath, error)))
        keys.source = (fs::path(resolvedFolder(sourcePath.parent_path())) / sourcePath.filename()).native();
    else
        keys.source = Resolved(sourcePath).native(); // a link is the file it leads to
    // The result is written under its own name, never through a link: only its folder is resolved.
    keys.target = (fs::path(resolvedFolder(targetPath.parent_path())) / targetPath.filename()).native();
    return keys;
}
