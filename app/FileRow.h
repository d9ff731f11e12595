#pragma once

#include "LameOutput.h"

#include <QString>

#include <cstdint>
#include <optional>

/// One row of the file list: the source, the result it will get, the two size texts shown for it
/// and whether the next run processes it.
struct FileRow
{
    QString source; // full path of the source file
    QString target; // full path of the result: the source without its last four bytes + ".lite.mp3"
    QString sizeText; // the source's size as the list shows it
    QString estimateText; // the estimated size of the result, "错误 " or "0"
    bool checked = true;

    // What the latest estimate learnt of the file, so that the estimate at any other preset needs no
    // further reading of it. No basis where the estimate shows "错误 " or "0".
    std::optional<EstimateBasis> basis;
    std::int64_t resultTagBytes = 0; // the tags its result will carry
};
