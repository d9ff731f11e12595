#pragma once

#include <filesystem>
#include <string_view>

/// Where the encoder `lame` is: in `programFolder` when an executable file of that name is there,
/// otherwise in the first folder of `searchPath` (the PATH variable's value, folders separated by
/// ':') that holds one. Empty entries of `searchPath` are skipped. An empty path when there is none.
std::filesystem::path FindEncoder(const std::filesystem::path &programFolder, std::string_view searchPath);
