#pragma once

#include "EstimateTotals.h"
#include "RunState.h"

#include <QString>

#include <cstdint>

/// The values that live as long as the program: the run, the estimate totals, the last count of
/// checked rows, how files from earlier runs are added, the folders of the latest add, and the
/// application title that message captions and the task's text show.
struct AppState
{
    RunState Run;
    EstimateTotals Totals;
    int CheckedCount = 0;
    std::uint8_t AddFilesMode = 3; // 1 never, 2 always, 3 ask
    QString BatchFolder;
    QString TargetFolder;
    QString ApplicationTitle = QStringLiteral("Brimtoller");
};
