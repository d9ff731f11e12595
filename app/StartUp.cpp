#include "StartUp.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool PrepareStandardDialogs(QTranslator &translator)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    if (!translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

QStringList CommandLinePaths(const QStringList &arguments, const QString &workingFolder)
{
    const QDir folder(workingFolder);
    QStringList paths;
    for (const QString &argument : arguments) {
        if (!argument.isEmpty())
            paths << QDir::cleanPath(folder.absoluteFilePath(argument));
    }
    return paths;
}
