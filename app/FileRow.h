#pragma once

#include <QString>

/// One row of the file list: the source, the result it will get, the two size texts shown for it
/// and whether the next run processes it.
struct FileRow
{
    QString source; // full path of the source file
    QString target; // full path of the result: the source without its last four bytes + ".lite.mp3"
    QString sizeText; // the source's size as the list shows it
    QString estimateText; // the estimated size of the result, "错误 " or "0"
    bool checked = true;
};
