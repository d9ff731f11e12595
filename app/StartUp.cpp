/*
 * Prepares the application before the window opens: Qt's own dialogs with the Chinese translation,
 * and the command-line arguments as normalized absolute paths.
 */
#include "StartUp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool PrepareStandardDialogs(QTranslator &translator)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (!translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

std::vector<std::filesystem::path> CommandLinePaths(
    const std::vector<std::string> &arguments, const std::filesystem::path &workingFolder)
{
    std::vector<std::filesystem::path> paths;
    for (const std::string &argument : arguments) {
        if (argument.empty())
            continue;
        // Joining an absolute argument gives that argument alone. lexically_normal resolves . and
        // .. without touching the disk, so names of files that do not exist pass through.
        std::filesystem::path path = (workingFolder / argument).lexically_normal();
        // "Music/" names the folder Music, as "Music" does.
        if (!path.has_filename() && path.has_relative_path())
            path = path.parent_path();
        paths.push_back(std::move(path));
    }
    return paths;
}
