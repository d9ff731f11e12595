#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

/// Runs mp3tags.py, which reads and writes tags with mutagen, an independent tag library, under the
/// system's Python (the one that has Debian's mutagen); returns what it printed as JSON.
inline QJsonObject RunTagTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("/usr/bin/python3"),
        QStringList { QStringLiteral(BRIM_TEST_APP_DIR "/mp3tags.py") } + arguments);
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
}
