#pragma once

#include "AnalyseFile.h"

#include <QString>

#include <cstdint>
#include <optional>

/// One row of the file list: the source, the result it will get, what is known of their sizes and
/// whether the next run processes it. The list makes its texts from these when it shows them.
struct FileRow
{
    QString source; // full path of the source file
    QString target; // full path of the result: the source without its last four bytes + ".lite.mp3"
    std::optional<std::int64_t> sourceBytes; // the source's length; nothing when it could not be opened
    /// The latest estimate, at the preset selected then; it keeps what the estimate at any other
    /// preset needs, so that no further reading of the file is needed.
    FileEstimate estimate;
    bool checked = true;
};
