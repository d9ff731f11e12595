#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

/// What tells a row of the list from every other: its source with `.`, `..` and links resolved, and
/// its result in the resolved form of its folder. Two rows with the same source, or with the same
/// result (song.mp3 and song.MP3 both give song.lite.mp3), would make one file twice.
struct RowKeys
{
    std::string source;
    std::string target;
};

/// Makes the keys of rows. Each folder is resolved once, so thousands of files from a few folders
/// cost one look at each file (is it a link?) and not a walk up its path.
class RowKeyMaker
{
public:
    RowKeys keysOf(const std::filesystem::path &source, const std::filesystem::path &target);

private:
    const std::string &resolvedFolder(const std::string &folder);

    std::unordered_map<std::string, std::string> m_folders; // as given -> resolved
};
