#pragma once

#include "ResizeRun.h"
#include "SourceAnalysis.h"

#include <QFile>
#include <QStringList>

#include <functional>
#include <vector>

/// A front end of the run that only listens: it records every signal. `onOutcome` may spin the
/// event loop to stand for a message box the user leaves open.
class RunRecorder
{
public:
    explicit RunRecorder(ResizeRun &run)
    {
        QObject::connect(&run, &ResizeRun::fileStarted, [this](int id) { started.push_back(id); });
        QObject::connect(&run, &ResizeRun::progress,
            [this](const RunProgressReport &report) { progress.push_back(report); });
        QObject::connect(&run, &ResizeRun::fileFinished, [this](const FileOutcome &outcome) {
            outcomes.push_back(outcome);
            if (onOutcome)
                onOutcome(outcome);
        });
        QObject::connect(&run, &ResizeRun::stopFailed, [this] { ++stopFailures; });
        QObject::connect(
            &run, &ResizeRun::finished, [this](const RunSummary &summary) { summaries.push_back(summary); });
    }

    /// The ids of the files done, in the order they were finished.
    std::vector<int> done() const
    {
        std::vector<int> ids;
        for (const FileOutcome &outcome : outcomes)
            if (outcome.done())
                ids.push_back(outcome.id);
        return ids;
    }

    /// The outcomes that are neither done nor stopped.
    std::vector<FileOutcome> failures() const
    {
        std::vector<FileOutcome> failed;
        for (const FileOutcome &outcome : outcomes)
            if (!outcome.done() && outcome.kind != FileOutcome::Kind::Stopped)
                failed.push_back(outcome);
        return failed;
    }

    std::vector<int> started;
    std::vector<RunProgressReport> progress;
    std::vector<FileOutcome> outcomes;
    std::vector<RunSummary> summaries;
    int stopFailures = 0;
    std::function<void(const FileOutcome &)> onOutcome;
};

/// Run items for `sources`, numbered from 0, each estimated as the list estimates it, with its
/// result beside it.
inline std::vector<RunItem> ItemsFor(const QStringList &sources)
{
    std::vector<RunItem> items;
    for (const QString &source : sources) {
        RunItem item;
        item.id = static_cast<int>(items.size());
        item.source = QFile::encodeName(source).toStdString();
        item.target
            = QFile::encodeName(source.left(source.size() - 4) + QStringLiteral(".lite.mp3")).toStdString();
        const SourceAnalysis analysis = AnalyseSource(item.source);
        if (analysis.header)
            item.basis = analysis.basis();
        items.push_back(item);
    }
    return items;
}

/// The settings the tests run with: 128 kbit/s at the fastest quality, one encoder.
inline RunSettings TestSettings(int jobs = 1)
{
    RunSettings settings;
    settings.bitrate = 128;
    settings.quality = 9;
    settings.jobs = jobs;
    return settings;
}
