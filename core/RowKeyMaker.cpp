#include "RowKeyMaker.h"

#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The path with everything resolved that can be; a part that does not exist is kept as written.
std::string Resolved(const std::string &path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        resolved = fs::absolute(path, error).lexically_normal();
    return resolved.native();
}

struct Split
{
    std::string folder; // without its trailing '/', empty for a name without folder
    std::string name;
};

// Split on the bytes: a std::filesystem::path takes every part of itself apart when it is made,
// which costs more than the rest of a row's keys together.
Split SplitPath(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return { std::string(), path };
    return { path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1) };
}

bool IsPlainName(const std::string &name)
{
    return !name.empty() && name != "." && name != "..";
}

bool IsLink(const std::string &path)
{
    struct stat status
    {
    };
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string Joined(const std::string &folder, const std::string &name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

} // namespace

const std::string &RowKeyMaker::resolvedFolder(const std::string &folder)
{
    auto [entry, added] = m_folders.try_emplace(folder);
    if (added)
        entry->second = Resolved(folder.empty() ? std::string(".") : folder);
    return entry->second;
}

RowKeys RowKeyMaker::keysOf(const std::filesystem::path &source, const std::filesystem::path &target)
{
    const std::string &sourceBytes = source.native();
    const Split sourceParts = SplitPath(sourceBytes);
    RowKeys keys;
    if (IsPlainName(sourceParts.name) && !IsLink(sourceBytes))
        keys.source = Joined(resolvedFolder(sourceParts.folder), sourceParts.name);
    else
        keys.source = Resolved(sourceBytes); // a link is the file it leads to
    // The result is written under its own name, never through a link: only its folder is resolved.
    const Split targetParts = SplitPath(target.native());
    keys.target = Joined(resolvedFolder(targetParts.folder), targetParts.name);
    return keys;
}
