/*
 * Picks the settings file path. It uses the ".ini" file beside the executable when that file
 * exists or its folder is writable; otherwise it uses a per-user path under the XDG config folder
 * or HOME/.config. The environment wrapper only supplies the two variables.
 */
#include "SettingsFilePath.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace {

std::string_view Environment(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable gives an empty view, which SettingsFilePath treats like a relative path.
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::filesystem::path SettingsFilePath(
    const std::filesystem::path &executable, std::string_view xdgConfigHome, std::string_view home)
{
    std::filesystem::path beside = executable;
    beside.replace_extension(".ini");

    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return beside;
    const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
    // Tests the folder rather than the file, since a missing file can still be created there.
    if (::access(folder.c_str(), W_OK) == 0)
        return beside;

    // Relative values of XDG_CONFIG_HOME are invalid and to be ignored.
    std::filesystem::path configHome(xdgConfigHome);
    if (!configHome.is_absolute()) {
        const std::filesystem::path homeFolder(home);
        if (!homeFolder.is_absolute())
            return beside;
        configHome = homeFolder / ".config";
    }
    return configHome / "brimtoller" / "brimtoller.ini";
}

std::filesystem::path SettingsFilePathFromEnvironment(const std::filesystem::path &executable)
{
    return SettingsFilePath(executable, Environment("XDG_CONFIG_HOME"), Environment("HOME"));
}
