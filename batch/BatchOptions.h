#pragma once

#include "EncoderOptions.h"

#include <optional>
#include <string>
#include <vector>

/// What the command line of the batch mode asks for. A choice left out comes from the settings file.
struct BatchOptions
{
    std::optional<int> bitrate; // kbit/s, one of the presets'
    std::optional<int> quality; // 0 to 9
    std::optional<ChannelMode> channelMode;
    std::optional<Priority> priority;
    std::optional<int> jobs; // 0 (one per usable processor) to 16
    std::optional<bool> keepWholeTag;
    std::optional<int> minSaving; // percent, 0 to 90: only results that save this much are kept
    std::optional<std::string> into; // results go below this folder, mirroring the sources
    bool replace = false; // results take their sources' names; the originals go to the Trash
    bool keepTimes = false; // results keep their sources' modification times
    bool includeResults = false; // results of earlier runs met inside a folder are taken too
    bool dryRun = false;
    bool json = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> paths; // files and folders, as the bytes the shell gave
};

/// The options, or why they are not usable.
struct ParsedBatchOptions
{
    BatchOptions options;
    std::string error; // empty when the command line is usable
};

/// Reads the arguments that follow "--batch". Options take their value as the next argument or
/// after '='; "--" ends the options.
ParsedBatchOptions ParseBatchOptions(const std::vector<std::string> &arguments);

/// The text of --help.
std::string BatchUsage();
