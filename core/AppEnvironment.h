#pragma once

#include <QString>

#include <filesystem>

/// Where the program finds what lies outside it. Tests make their own.
struct AppEnvironment
{
    QString programFolder; // the executable's folder, ending in '/'
    std::filesystem::path encoder; // the encoder to run; empty when none was found
    std::filesystem::path settingsFile; // the INI file of the user's choices
    int osVersionNumber = 0; // picks one of the two picture sets
};

/// The environment of the running program: the encoder beside the executable or on PATH, the
/// settings file beside the executable or in the user's configuration folder.
AppEnvironment DetectEnvironment();

/// The kernel's major and minor version written one after the other and read as a number:
/// 6.1 gives 61, 5.10 gives 510; 0 when the release text holds no version.
int OsVersionNumber(const char *release);

/// OsVersionNumber of the running kernel.
int OsVersionNumber();
