/*
 * Turns run results into the Chinese texts the window, the list and the batch mode show.
 * OutcomeMessage and OutcomeStatus switch on an outcome's kind, the latter falling back on
 * FailureReason for failures; ErrorReason names system error numbers inside these texts, and
 * RunSummaryText and FailedFilesMessage sum up a whole run.
 */
#include "RunMessages.h"

#include "FormatHms.h"
#include "ResultFolder.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

QString Seconds(double seconds)
{
    // Two decimals, rounded: 3.456 seconds give "3.46".
    return QString::number(seconds, 'f', 2);
}

QString Quoted(const QString &text)
{
    // Opens the file's name with a quote; each caller closes it with ”.
    return QStringLiteral("文件“") + text;
}

QString Megabytes(std::int64_t bytes)
{
    // Bytes in units of 1,048,576 with one decimal: 1,572,864 bytes give "1.5".
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

} // namespace

QString OutcomeMessage(const FileOutcome &outcome, const QString &source, const QString &target)
{
    using Kind = FileOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
    case Kind::Stopped:
        return {};
    case Kind::SkippedNotSmaller:
        return Quoted(source) + QStringLiteral("”不会变小，已跳过");
    case Kind::SkippedExists:
        return Quoted(source) + QStringLiteral("”的结果“") + target
            + QStringLiteral("”已存在，且比原文件新，已跳过");
    case Kind::TargetCollision:
        return Quoted(source) + QStringLiteral("”的结果“") + target
            + QStringLiteral("”与另一个文件的结果同名，无法写入：（");
    case Kind::TargetIsSource:
        return Quoted(source) + QStringLiteral("”的结果就是它自己，无法写入：（");
    case Kind::ResultFolderMissing:
        // The folder's bytes are decoded with the file-system encoding, as for any path shown.
        return ResultFolderMessage(QFile::decodeName(outcome.folder.c_str()));
    case Kind::NotReplaced:
        // Here outcome.folder names the trash folder the original could not be moved to.
        return Quoted(source) + QStringLiteral("”没有被替换：原文件无法移到回收站“")
            + QFile::decodeName(outcome.folder.c_str()) + QStringLiteral("”（") + ErrorReason(outcome.error)
            + QStringLiteral("）：（");
    case Kind::SkippedTooLittleSaving:
        return Quoted(source) + QStringLiteral("”的结果只小 ") + QString::number(outcome.savingPercent)
            + QStringLiteral("%，已跳过");
    case Kind::TagNotWritten:
        // The cause follows on a line of its own.
        return QStringLiteral("无法保存 mp3 标签：（  \n选中写入许可：）")
            + (outcome.error != 0 ? QLatin1Char('\n') + ErrorReason(outcome.error) : QString());
    case Kind::SourceMissing:
        return Quoted(source) + QStringLiteral("”不存在：（");
    case Kind::SourceUnreadable:
        return Quoted(source) + QStringLiteral("”无法读取：") + ErrorReason(outcome.error);
    case Kind::NoStream:
        return Quoted(source) + QStringLiteral("”中找不到可用的 mp3 头部，无法调整大小：（");
    case Kind::EncoderFailed:
        // The encoder's own last word says why, on a line of its own.
        return Quoted(source) + QStringLiteral("”调整大小失败，编码器没有正常结束：（")
            + (outcome.encoderError.empty()
                    ? QString()
                    : QLatin1Char('\n') + QString::fromStdString(outcome.encoderError));
    case Kind::EncoderNotStarted:
        return EncoderStartFailedMessage();
    case Kind::TooShort:
        // Both durations appear with two decimals, so a result of 12.5 seconds shows as "12.50".
        return Quoted(source) + QStringLiteral("”调整大小失败：结果长 ") + Seconds(outcome.resultDuration)
            + QStringLiteral(" 秒，原文件长 ") + Seconds(outcome.sourceDuration) + QStringLiteral(" 秒：（");
    case Kind::NoSpace:
        // Only the file's name without folder is shown, followed by the mount point that lacks
        // space.
        return QStringLiteral("文件 “") + QFileInfo(source).fileName()
            + QStringLiteral("” 无法被处理，因为磁盘上没有足够的剩余空间：（")
            + QFile::decodeName(outcome.mountPoint.c_str()) + QStringLiteral(".\n\n请清理磁盘后重试：）");
    case Kind::NotWritable:
        return Quoted(source) + QStringLiteral("”的结果无法写入“") + target + QStringLiteral("”：（");
    case Kind::ResultNameTooLong:
        return Quoted(source) + QStringLiteral("”的结果名太长，无法写入：（");
    }
    // A value outside the enumeration gets no message.
    return {};
}

QString EncoderStartFailedMessage()
{
    return QStringLiteral("错误。请重启或重新安装程序：（");
}

QString ErrorReason(int error)
{
    // EACCES and EPERM share one text, as do ENOSPC and EDQUOT.
    switch (error) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EISDIR:
        return QStringLiteral("是一个文件夹");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘已满");
    case EIO:
        return QStringLiteral("读写错误");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    default:
        // Any other number is shown as it is: 0 gives "系统错误 0".
        return QStringLiteral("系统错误 ") + QString::number(error);
    }
}

QString RunSummaryText(const RunSummary &summary)
{
    // The two-argument arg fills %4 and %5 at once; the time is appended after all markers are
    // filled.
    return QStringLiteral("完成 %1 个，跳过 %2 个，失败 %3 个；%4 MB → %5 MB，节省 %6%，用时 ")
               .arg(summary.done)
               .arg(summary.skipped)
               .arg(summary.failed)
               .arg(Megabytes(summary.sourceBytes), Megabytes(summary.resultBytes))
               .arg(SavingPercent(summary.sourceBytes, summary.resultBytes))
        + FormatHms(summary.seconds);
}

QString FailureReason(FileOutcome::Kind kind)
{
    using Kind = FileOutcome::Kind;
    switch (kind) {
    case Kind::SourceMissing:
        return QStringLiteral("文件不存在");
    case Kind::SourceUnreadable:
        return QStringLiteral("无法读取");
    case Kind::NoStream:
        return QStringLiteral("找不到可用的 mp3 头部");
    case Kind::EncoderFailed:
    // Failing to start and failing to finish are shown alike in the list.
    case Kind::EncoderNotStarted:
        return QStringLiteral("编码器没有正常结束");
    case Kind::TooShort:
        return QStringLiteral("结果太短");
    case Kind::NoSpace:
        return QStringLiteral("磁盘空间不足");
    case Kind::NotWritable:
    // A result that would be the source itself reads as a result that cannot be written.
    case Kind::TargetIsSource:
        return QStringLiteral("无法写入结果");
    case Kind::TargetCollision:
        return QStringLiteral("与另一个文件同名");
    case Kind::ResultNameTooLong:
        return QStringLiteral("结果名太长");
    case Kind::ResultFolderMissing:
        return QStringLiteral("结果文件夹不存在或无法写入");
    case Kind::NotReplaced:
        return QStringLiteral("原文件无法移到回收站");
    // Kinds that end a file without failing have no reason.
    case Kind::SkippedExists:
    case Kind::Done:
    case Kind::TagNotWritten:
    case Kind::Stopped:
    case Kind::SkippedNotSmaller:
    case Kind::SkippedTooLittleSaving:
        return {};
    }
    return {};
}

QString OutcomeStatus(const FileOutcome &outcome)
{
    using Kind = FileOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Done:
    case Kind::TagNotWritten: {
        // A tag that could not be saved still counts as done; it only adds a note.
        const int saving = SavingPercent(outcome.sourceBytes, outcome.resultBytes);
        // A negative saving means the result grew: -7 shows as "完成：大了 7%".
        const QString text = saving >= 0 ? QStringLiteral("完成：节省 %1%").arg(saving)
                                         : QStringLiteral("完成：大了 %1%").arg(-saving);
        return outcome.kind == Kind::Done ? text : text + QStringLiteral("（标签未保存）");
    }
    case Kind::Stopped:
        return QStringLiteral("已停止");
    case Kind::SkippedNotSmaller:
        return QStringLiteral("已跳过：不会变小");
    case Kind::SkippedTooLittleSaving:
        return QStringLiteral("已跳过：只小 %1%").arg(outcome.savingPercent);
    case Kind::SkippedExists:
        return QStringLiteral("已跳过：已存在");
    // Anything not done, stopped or skipped is shown as a failure, with its reason from
    // FailureReason.
    default:
        return QStringLiteral("失败：") + FailureReason(outcome.kind);
    }
}

QString EncodingStatus(int percent)
{
    return QStringLiteral("正在编码 %1%").arg(percent);
}

QString FailedFilesMessage(const std::vector<FailedFile> &files)
{
    // The count covers every failed file, not only those listed.
    QString text = QStringLiteral("以下 %1 个文件未能调整大小：").arg(files.size());
    const std::size_t shown = std::min(files.size(), static_cast<std::size_t>(MaxFailureLines));
    for (std::size_t i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + files[i].name + QStringLiteral("：") + files[i].reason;
    // With 25 failures, 20 lines are listed and the rest reads "……以及另外 5 个文件".
    if (files.size() > shown)
        text += QStringLiteral("\n……以及另外 %1 个文件").arg(files.size() - shown);
    return text;
}
