#include "FileNames.h"

#include <QFile>

namespace {

const std::string ResultSuffix = ".lite.mp3";

// The length of the UTF-8 sequence that starts at `at`; 0 when the byte there starts none. Overlong
// forms, surrogates and code points past U+10FFFF are no UTF-8 either.
std::size_t Utf8SequenceLength(const std::string &bytes, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool valid = code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid ? length : 0;
}

} // namespace

bool IsResizedFileName(const std::filesystem::path &fileName)
{
    const std::string &bytes = fileName.native();
    return bytes.size() >= 10 && bytes.ends_with(ResultSuffix);
}

std::filesystem::path TargetPathOf(const std::filesystem::path &sourcePath)
{
    const std::string &bytes = sourcePath.native();
    // Only the name loses bytes: a short one must not eat into its folder.
    const std::size_t nameStart = bytes.rfind('/') + 1; // 0 without a folder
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
        if (const std::size_t length = Utf8SequenceLength(bytes, i); length > 0) {
            i += length;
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
