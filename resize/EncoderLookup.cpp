#include "EncoderLookup.h"

#include <system_error>

#include <unistd.h>

namespace {

constexpr std::string_view EncoderName = "lame";

// A regular file (after following links) that this user may run.
bool IsExecutableFile(const std::filesystem::path &path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::filesystem::path FindEncoder(const std::filesystem::path &programFolder, std::string_view searchPath)
{
    if (!programFolder.empty()) {
        const std::filesystem::path beside = programFolder / EncoderName;
        if (IsExecutableFile(beside))
            return beside;
    }
    while (!searchPath.empty()) {
        const std::size_t colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        searchPath = colon == std::string_view::npos ? std::string_view() : searchPath.substr(colon + 1);
        // An empty entry would mean the current folder, which for a desktop program is wherever it
        // happened to be started; an encoder is not picked up from there.
        if (folder.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(folder) / EncoderName;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}
