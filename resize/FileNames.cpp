#include "FileNames.h"

#include <QFile>

namespace {

const QByteArray ResultSuffix = QByteArrayLiteral(".lite.mp3");

QString WithoutLastFourBytes(const QString &text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return QFile::decodeName(bytes.left(std::max<qsizetype>(0, bytes.size() - 4)) + ResultSuffix);
}

} // namespace

bool IsResizedFileName(const QString &fileName)
{
    const QByteArray bytes = QFile::encodeName(fileName);
    return bytes.size() >= 10 && bytes.endsWith(ResultSuffix);
}

QString TargetPath(const QString &folder, const QString &fileName)
{
    return folder + WithoutLastFourBytes(fileName);
}

QString TargetPathOf(const QString &sourcePath)
{
    return WithoutLastFourBytes(sourcePath);
}

std::filesystem::path TargetPathOf(const std::filesystem::path &sourcePath)
{
    const std::string &bytes = sourcePath.native();
    return bytes.substr(0, bytes.size() > 4 ? bytes.size() - 4 : 0) + ResultSuffix.toStdString();
}

QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

std::filesystem::path LocalPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString PathText(const std::filesystem::path &path)
{
    return QFile::decodeName(path.c_str());
}
