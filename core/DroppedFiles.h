#pragma once

#include <filesystem>
#include <functional>
#include <vector>

/// The files that a drop of files and folders (or the command line) adds, in the order given: a
/// file stands for itself when it is a regular file (or a link to one); a folder for every regular
/// file inside it and its subfolders whose name ends in ".mp3" in any letter case, sorted by full
/// path in code-point order. Anything else (gone, a device, a pipe) is left out. Links to folders
/// inside a folder are not followed, and a folder reached twice (through a bind mount) is read
/// once, so no tree makes the search endless; folders that cannot be read are skipped.
/// `keepGoing` is asked with the number of files found so far as the search goes on; when it
/// answers false, the search ends and nothing is returned.
std::vector<std::filesystem::path> ExpandDroppedPaths(
    const std::vector<std::filesystem::path> &paths, const std::function<bool(int found)> &keepGoing = {});

/// True for a name that ends in ".mp3" in any letter case.
bool HasMp3Extension(const std::filesystem::path &name);
