/*
 * Builds and refreshes a row's estimate: MakeRow fills a new row and analyses its file through
 * EstimateRow, while ReestimateRow only reworks the sizes from the basis a previous analysis kept.
 */
#include "RowEstimate.h"

#include "FileNames.h"
#include "SizeText.h"

FileRow MakeRow(const std::filesystem::path &fullPath, const RowEstimateChoices &choices)
{
    FileRow row;
    row.source = fullPath;
    row.target = TargetPathOf(fullPath);
    // The size column has its own reading of the file, as the list has always shown it.
    row.sourceBytes = FileLength(fullPath);
    EstimateRow(row, choices);
    return row;
}

void EstimateRow(FileRow &row, const RowEstimateChoices &choices)
{
    row.estimate = AnalyseFile(row.source, choices.bitrate, choices.resultTagBytes, choices.monoOutput);
}

void ReestimateRow(FileRow &row, const RowEstimateChoices &choices)
{
    FileEstimate &estimate = row.estimate;
    // Without a kept basis the row keeps its previous figures.
    if (!estimate.basis)
        return;
    // A bitrate of 0 or below sets both sizes to 0.
    const bool positive = choices.bitrate > 0;
    estimate.size.resultBytes = positive
        ? EstimateResultBytes(*estimate.basis, choices.bitrate, estimate.resultTagBytes, choices.monoOutput)
        : 0;
    estimate.size.encoderOutputBytes
        = positive ? ExpectedEncoderOutputBytes(*estimate.basis, choices.bitrate, choices.monoOutput) : 0;
}
