// Feeds arbitrary bytes, as a file, to the frame analysis in both of its modes.
#include "AnalyseFile.h"
#include "AnalysisTexts.h"
#include "MemoryFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const MemoryFile file(data, size);
    EstimateTotals totals;
    EstimateContext context { totals, static_cast<std::int32_t>(size % 14) };
    const std::string estimate = AnalyseFile(file.path(), 0, 1, context);
    const std::string check = AnalyseFile(file.path(), 192, 0, context);
    // Every input gives one of the documented answers.
    if (check != AnalysisTexts::KeepRate && check != AnalysisTexts::Resample && check != AnalysisTexts::Error)
        std::abort();
    if (estimate == AnalysisTexts::NoFile || estimate.empty())
        std::abort();
    return 0;
}
