#pragma once

#include "AnalyseFile.h"
#include "FileRow.h"

#include <cstdint>
#include <filesystem>

/// What a row's estimate depends on besides its file.
struct RowEstimateChoices
{
    std::int32_t bitrate = 0; // kbit/s of the selected preset; 0 estimates a result of no bytes
    ResultTagBytesOf resultTagBytes {}; // the tags the result will carry; unset counts none
    bool monoOutput = false; // the encoder mixes down to mono
};

/// A checked row for a source: its result beside it, its length and its estimate. The row is made
/// whatever the analysis says: a file without a usable header gets the outcome NoHeader.
FileRow MakeRow(const std::filesystem::path &fullPath, const RowEstimateChoices &choices);

/// Estimates the row's file anew; the other fields stay as they are.
void EstimateRow(FileRow &row, const RowEstimateChoices &choices);

/// The row's estimate at `choices` from what its latest estimate kept, without reading the file (its
/// result's tag size stays as it was). For the start of a run: the run reads each file itself when it
/// reaches it, away from the window's thread, and a file of many gigabytes must not hold up the window.
void ReestimateRow(FileRow &row, const RowEstimateChoices &choices);
