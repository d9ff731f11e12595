#pragma once

#include "RunData.h"

#include <QString>

#include <vector>

/// The message the window shows for how a file of a run ended, naming the file by `source` (and
/// its result by `target`); empty for a file done with its tag and for one a stop ended. The batch
/// mode prints the same texts.
QString OutcomeMessage(const FileOutcome &outcome, const QString &source, const QString &target);

/// The message of a run whose encoder could not be started.
QString EncoderStartFailedMessage();

/// The cause behind a system error number, as the messages name it: "文件不存在", "没有权限",
/// "是一个文件夹", "磁盘已满", "读写错误", "文件名太长", else "系统错误 N".
QString ErrorReason(int error);

/// A run's summary: "完成 N 个，跳过 M 个，失败 K 个；A MB → B MB，节省 P%，用时 hh:mm:ss", with the sizes
/// of the files done (MB of 1,048,576 bytes, one decimal) and the saving rounded half up.
QString RunSummaryText(const RunSummary &summary);

/// Why a file of a run could not be resized, as the list's status column and the list of failures
/// name it ("文件不存在", "无法读取", …); empty for a file that was done, skipped or stopped.
QString FailureReason(FileOutcome::Kind kind);

/// What the list's status column shows for how a file of a run ended: "完成：节省 N%", "已跳过：不会变小",
/// "已停止", "失败：" + the reason, and the like.
QString OutcomeStatus(const FileOutcome &outcome);

/// The status of a file whose encoder runs: "正在编码 N%".
QString EncodingStatus(int percent);

/// A file a run could not resize: its name (without folder) and `FailureReason`.
struct FailedFile
{
    QString name;
    QString reason;
};

/// The one message that lists the files a run could not resize: "以下 N 个文件未能调整大小：" and a
/// line "name：reason" for each of the first `MaxFailureLines`, then how many more there are.
QString FailedFilesMessage(const std::vector<FailedFile> &files);

inline constexpr int MaxFailureLines = 20;
