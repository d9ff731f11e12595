#pragma once

#include "AppEnvironment.h"
#include "BatchOptions.h"
#include "RunData.h"

#include <QObject>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ResizeRun;

/// The program without a window: the files and folders of the command line resized with the
/// settings file's choices, or those the options give, each file reported as it ends.
///
/// Needs only a QCoreApplication. Standard output gets one line per file and, on a terminal, a
/// progress line redrawn in place; with --json only JSON, one object a line. Messages go to standard
/// error. SIGINT and SIGTERM stop the run as the window's stop button does.
class BatchMode : public QObject
{
    Q_OBJECT
public:
    BatchMode(
        BatchOptions options, AppEnvironment environment, std::FILE *out = stdout, std::FILE *err = stderr);
    ~BatchMode() override;

    /// Does the whole job and returns the exit status: 0 when no file failed, 1 when any did,
    /// 2 for a usage error, 130 after SIGINT, 143 after SIGTERM.
    int exec();

private:
    struct Entry;

    bool collect();
    void placeTargets();
    int dryRun();
    int resize();
    void fileFinished(const FileOutcome &outcome);
    void showProgress(const RunProgressReport &report);
    void report(const Entry &entry, const FileOutcome &outcome, const QString &message);
    void printSummary(const RunSummary &summary);
    void clearProgressLine();
    void print(std::FILE *stream, const QString &text);
    int exitStatus(const RunSummary &summary) const;

    BatchOptions m_options;
    AppEnvironment m_environment;
    std::FILE *m_out;
    std::FILE *m_err;
    bool m_progressLine = false; // a progress line is drawn on the terminal now
    bool m_terminal = false;
    RunSettings m_settings;
    std::vector<Entry> m_entries;
    std::vector<bool> m_reported;
    int m_pathFailures = 0; // command-line paths that do not exist or cannot be read
    int m_signal = 0; // the signal that stopped the run
    int m_filesEnded = 0;
    std::unique_ptr<ResizeRun> m_run;
};

/// The entry point of `brimtoller --batch ...`; `argv[1]` is "--batch".
int BatchMain(int argc, char **argv);
