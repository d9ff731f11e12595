#pragma once

#include "RunView.h"

#include <QStringList>

#include <functional>
#include <vector>

/// Stands in for the main window: rows of its own, fixed choices, and a record of every display
/// call and notice. A notice returns at once unless `onNotice` is set, which may spin the event loop
/// to stand for a message box the user leaves open.
class FakeRunView : public RunView
{
public:
    struct Row
    {
        QString source;
        bool checked = true;
    };
    struct Progress
    {
        int filePercent;
        int totalPercent;
        QString fileName;
    };

    int rowCount() const override { return static_cast<int>(rows.size()); }
    bool isRowChecked(int row) const override { return rows[static_cast<std::size_t>(row)].checked; }
    QString rowSource(int row) const override { return rows[static_cast<std::size_t>(row)].source; }
    void uncheckRow(int row) override
    {
        rows[static_cast<std::size_t>(row)].checked = false;
        unchecked.push_back(row);
    }
    void scrollList(int pixels) override { scrolled += pixels; }

    RunChoices runChoices() const override { return choices; }
    EncoderOptions encoderOptions() const override { return options; }
    std::int64_t resultTagBytes(const std::filesystem::path &) const override { return 0; }
    std::int64_t expectedOutputBytes() const override { return 0; }
    QString applicationTitle() const override { return QStringLiteral("Brimtoller"); }
    int checkedCount() const override { return checked; }
    int elapsedSeconds() const override { return 0; }

    void ShowProgress(int filePercent, int totalPercent, const QString &fileName, int) override
    {
        progress.push_back({ filePercent, totalPercent, fileName });
    }
    void ClearProgress() override { ++cleared; }
    void ShowFilesDone(int done, int) override { filesDone.push_back(done); }
    void resetFileProgress() override { }
    void notify(const RunNotice &notice) override
    {
        notices.push_back(notice.text);
        if (onNotice)
            onNotice(notice);
    }
    void announceFinished() override { ++announced; }
    void WorkerTerminate() override { ++terminated; }

    void addRows(const QStringList &sources)
    {
        for (const QString &source : sources)
            rows.push_back({ source, true });
        checked = static_cast<int>(rows.size());
    }

    std::function<bool()> running = [] { return false; };
    std::vector<Row> rows;
    RunChoices choices;
    EncoderOptions options { 128, 9, ChannelMode::Auto }; // the fastest quality
    int checked = 0;
    std::vector<int> unchecked; // rows in the order the run unchecked them
    int scrolled = 0;
    std::vector<Progress> progress;
    int cleared = 0;
    std::vector<int> filesDone;
    QStringList notices;
    std::function<void(const RunNotice &)> onNotice;
    int announced = 0;
    int terminated = 0;
};
