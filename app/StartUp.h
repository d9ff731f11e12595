#pragma once

#include <filesystem>
#include <string>
#include <vector>

class QTranslator;

/// Makes the standard dialogs speak the window's language whatever the system's locale: Qt's own
/// file dialog and message boxes (never the desktop's native ones, which follow the system), with
/// Qt's Chinese translation loaded into `translator` and installed. False when that translation is
/// missing; the dialogs then speak English.
bool PrepareStandardDialogs(QTranslator &translator);

/// The files and folders named on the command line, as absolute paths with `.` and `..` resolved:
/// relative ones are taken from `workingFolder`. The arguments are the bytes of `argv`, which name
/// files whose names are not UTF-8 as well. Empty arguments are left out.
std::vector<std::filesystem::path> CommandLinePaths(
    const std::vector<std::string> &arguments, const std::filesystem::path &workingFolder);
