#pragma once

#include <filesystem>
#include <string_view>

/// Where the program keeps its settings: the executable's path with ".ini" as extension
/// ("brimtoller.ini" beside "brimtoller"). When that file does not exist and its folder is not
/// writable (an installed program), "brimtoller/brimtoller.ini" in `xdgConfigHome`, or in
/// `home`/.config when `xdgConfigHome` is empty or relative. When neither names an absolute folder,
/// the path beside the executable is kept.
std::filesystem::path SettingsFilePath(
    const std::filesystem::path &executable, std::string_view xdgConfigHome, std::string_view home);

/// SettingsFilePath with XDG_CONFIG_HOME and HOME taken from the environment.
std::filesystem::path SettingsFilePathFromEnvironment(const std::filesystem::path &executable);
