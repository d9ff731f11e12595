/*
 * Derives result names from source paths and turns paths into display text, working on the raw
 * bytes of each path so that names which are not UTF-8 stay exact.
 */
#include "FileNames.h"

#include "Utf8Character.h"

#include <QFile>

namespace {

const std::string ResultSuffix = ".lite.mp3";

} // namespace

bool IsResizedFileName(const std::filesystem::path &fileName)
{
    const std::string &bytes = fileName.native();
    // The suffix is 9 bytes, so at least one byte must come before it.
    return bytes.size() >= 10 && bytes.ends_with(ResultSuffix);
}

std::filesystem::path TargetPathOf(const std::filesystem::path &sourcePath)
{
    const std::string &bytes = sourcePath.native();
    // Only the name loses bytes: a short one must not eat into its folder.
    const std::size_t nameStart = bytes.rfind('/') + 1; // 0 without a folder
    // The last four bytes go only when the name is longer than four bytes: "/m/song.mp3" keeps
    // "/m/song", while "/m/a.b" keeps "/m/" and gives "/m/.lite.mp3".
    const std::size_t keep = bytes.size() - nameStart > 4 ? bytes.size() - 4 : nameStart;
    return bytes.substr(0, keep) + ResultSuffix;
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

QString PathText(const std::filesystem::path &path, bool *valid)
{
    const std::string &bytes = path.native();
    QString text;
    std::size_t runStart = 0; // the first byte of the valid run being read
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Valid characters extend the current run; an invalid byte appends that run and U+FFFD,
        // and a new run starts after it.
        if (const Utf8Character c = DecodeUtf8At(bytes, i); c.valid) {
            i += c.bytes;
            continue;
        }
        text += QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(i - runStart));
        text += QChar(QChar::ReplacementCharacter);
        runStart = ++i;
    }
    if (valid != nullptr)
        *valid = runStart == 0;
    return text + QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(bytes.size() - runStart));
}
