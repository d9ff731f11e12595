#include "AnalyseFile.h"

#include "AnalysisTexts.h"
#include "HeaderSearch.h"
#include "StreamInfo.h"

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
    const auto &b = search.headerBytes;
    const auto value = static_cast<std::int32_t>((std::uint32_t { b[0] } << 24) | (std::uint32_t { b[1] } << 16)
                                                 | (std::uint32_t { b[2] } << 8) | std::uint32_t { b[3] });
    std::string result = DecodeHeader(IntToBits(value), search.fileSize, targetBitrate, accumulate, context);
    if (result == AnalysisTexts::NoFile)
        return std::string(AnalysisTexts::Error);
    return result;
}
