#include "AnalyseFile.h"

#include "AnalysisTexts.h"
#include "HeaderSearch.h"

std::string AnalyseFile(const std::filesystem::path &path, std::int32_t targetBitrate, std::uint8_t accumulate,
                        EstimateContext &context)
{
    const HeaderSearch search = FindFrameHeader(path);
    switch (search.outcome) {
    case HeaderSearch::Outcome::Missing:
        return std::string(AnalysisTexts::NoFile);
    case HeaderSearch::Outcome::Unreadable:
    case HeaderSearch::Outcome::NoHeader:
        return std::string(AnalysisTexts::Error);
    case HeaderSearch::Outcome::Found:
        break;
    }
    std::string result
        = DecodeHeader(HeaderBitsOf(search.headerBytes), search.fileSize, targetBitrate, accumulate, context);
    if (result == AnalysisTexts::NoFile)
        return std::string(AnalysisTexts::Error);
    return result;
}

std::optional<StreamInfo> FirstFrameInfo(const std::filesystem::path &path)
{
    const HeaderSearch search = FindFrameHeader(path);
    if (search.outcome != HeaderSearch::Outcome::Found)
        return std::nullopt;
    StreamInfo info;
    info.FileSize = search.fileSize;
    info.HeaderBits = HeaderBitsOf(search.headerBytes);
    if (!DecodeFields(info))
        return std::nullopt;
    return info;
}
