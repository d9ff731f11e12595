/*
 * Gathers the paths and kernel version the program depends on, from the executable's location and
 * the environment variables PATH, XDG_CONFIG_HOME and HOME.
 */
#include "AppEnvironment.h"

#include "EncoderLookup.h"
#include "FileNames.h"
#include "SettingsFilePath.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <string>

#include <sys/utsname.h>

namespace {

std::string Environment(const char *name)
{
    const char *value = std::getenv(name);
    // An unset variable reads as empty, so callers see no difference between unset and empty.
    return value != nullptr ? value : "";
}

} // namespace

AppEnvironment DetectEnvironment()
{
    AppEnvironment environment;
    environment.programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const std::filesystem::path folder = LocalPath(QCoreApplication::applicationDirPath());
    environment.encoder = FindEncoder(folder, Environment("PATH"));
    environment.settingsFile = SettingsFilePath(LocalPath(QCoreApplication::applicationFilePath()),
        Environment("XDG_CONFIG_HOME"), Environment("HOME"));
    environment.osVersionNumber = OsVersionNumber();
    return environment;
}

int OsVersionNumber(const char *release)
{
    // "6.1.0-18-amd64": major and minor are the first two dot-separated numbers.
    std::string digits;
    int parts = 0;
    // Stops after two numbers: "6-rc" collects 6, ends its first part at '-', and breaks, giving
    // 6.
    for (const char *p = release; *p != '\0' && parts < 2; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits += *p;
            continue;
        }
        // A release that starts with a non-digit, as "v6.1", gives 0.
        if (digits.empty())
            return 0;
        ++parts;
        if (*p != '.')
            break;
    }
    // Nine digits at most keep std::stoi within int.
    if (digits.empty() || digits.size() > 9)
        return 0;
    return std::stoi(digits);
}

int OsVersionNumber()
{
    utsname name {};
    if (::uname(&name) != 0)
        return 0;
    return OsVersionNumber(name.release);
}
