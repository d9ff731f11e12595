/*
 * Turns dropped paths into files: regular files pass through, and each folder is walked
 * depth-first by FolderSearch, which collects .mp3 files, reads a folder only once per device and
 * inode, and asks keepGoing after each entry. One search serves all paths of a call, so a folder
 * dropped twice is read once.
 */
#include "DroppedFiles.h"

#include <algorithm>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using FolderId = std::pair<dev_t, ino_t>;

bool FolderIdOf(const fs::path &folder, FolderId &id)
{
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0)
        return false;
    id = { info.st_dev, info.st_ino };
    return true;
}

class FolderSearch
{
public:
    explicit FolderSearch(const std::function<bool(int)> &keepGoing)
        : m_keepGoing(keepGoing)
    { }

    /// False when the search was cancelled.
    bool collect(const fs::path &root, std::vector<fs::path> &found)
    {
        std::vector<fs::path> pending { root };
        while (!pending.empty()) {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            FolderId id;
            if (!FolderIdOf(folder, id) || !m_seen.insert(id).second)
                continue;
            std::error_code error;
            fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
            // An entry that cannot be read ends this folder's listing only.
            for (; !error && it != fs::directory_iterator(); it.increment(error)) {
                if (!visit(*it, pending, found))
                    return false;
            }
        }
        return true;
    }

private:
    bool visit(const fs::directory_entry &entry, std::vector<fs::path> &pending, std::vector<fs::path> &found)
    {
        std::error_code error;
        // symlink_status keeps a link to a folder from counting as a folder, so it is never
        // queued.
        const fs::file_status own = entry.symlink_status(error);
        // An entry whose status cannot be read is left out, but progress is still reported.
        if (error)
            return keepGoing(found);
        if (fs::is_directory(own)) {
            pending.push_back(entry.path());
        } else if (HasMp3Extension(entry.path().filename())) {
            // A link counts when it leads to a regular file; a link to a folder is not followed.
            if (fs::is_regular_file(fs::is_symlink(own) ? fs::status(entry.path(), error) : own) && !error)
                found.push_back(entry.path());
        }
        return keepGoing(found);
    }

    bool keepGoing(const std::vector<fs::path> &found)
    {
        return !m_keepGoing || m_keepGoing(static_cast<int>(found.size()));
    }

    // Refers to the caller's function, which outlives this object because the search lives only
    // inside ExpandDroppedPaths.
    const std::function<bool(int)> &m_keepGoing;
    std::set<FolderId> m_seen;
};

} // namespace

bool HasMp3Extension(const fs::path &name)
{
    const std::string &text = name.native();
    if (text.size() < 4)
        return false;
    const std::string ending = text.substr(text.size() - 4);
    // OR-ing 0x20 lowers 'M' and 'P', so ".Mp3" matches; the '3' must match exactly.
    return ending[0] == '.' && (ending[1] | 0x20) == 'm' && (ending[2] | 0x20) == 'p' && ending[3] == '3';
}

std::vector<fs::path> ExpandDroppedPaths(
    const std::vector<fs::path> &paths, const std::function<bool(int)> &keepGoing)
{
    std::vector<fs::path> files;
    FolderSearch search(keepGoing);
    for (const fs::path &path : paths) {
        std::error_code error;
        // status follows links, so a dropped link counts as what it leads to; a failed lookup
        // matches neither test and the path is skipped.
        const fs::file_status status = fs::status(path, error);
        if (fs::is_regular_file(status)) {
            files.push_back(path);
            continue;
        }
        if (!fs::is_directory(status))
            continue;
        std::vector<fs::path> found;
        // Cancelling discards what earlier paths gave as well.
        if (!search.collect(path, found))
            return {};
        // Code-point order is the byte order of UTF-8 names.
        std::sort(found.begin(), found.end(),
            [](const fs::path &a, const fs::path &b) { return a.native() < b.native(); });
        // Each folder's files are sorted on their own and appended, so the groups keep the order
        // in which the paths were given.
        files.insert(
            files.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return files;
}
