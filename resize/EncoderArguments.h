#pragma once

#include "EncoderOptions.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// The encoder's option that makes it decode MPEG audio of the given layer (1 to 3); empty for any
/// other layer.
std::string_view InputOption(int layerCode);

/// A path as it is handed to the encoder: unchanged, except that a relative path starting with '-'
/// gets "./" in front so that it cannot be read as an option.
std::string PathArgument(const std::filesystem::path &path);

/// The encoder's argument list for re-encoding `source` into `target`.
///
/// `resample` adds "--resample 44100" (an MPEG 2 or 2.5 source at a target above 160 kbit/s).
/// `layerCode` is the source's MPEG layer (1 to 3) from its first frame header; it picks the input
/// decoder, whatever the file's name says. The list is empty, and no encoder should be started, for
/// a layer outside 1 to 3 or a bitrate that is not positive. With `sourceOnStandardInput` the
/// encoder reads the source's audio from its standard input ("-") instead of opening `source`.
std::vector<std::string> EncoderArguments(bool resample, int layerCode, const EncoderOptions &options,
    const std::filesystem::path &source, const std::filesystem::path &target,
    bool sourceOnStandardInput = false);
