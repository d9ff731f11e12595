#include "EstimateSize.h"

#include "SizeText.h"

std::string EstimateSize(std::int64_t fileSize, std::int32_t sourceBitrate, std::int32_t targetBitrate,
                         std::uint8_t accumulate, EstimateContext &context)
{
    EstimateTotals &totals = context.totals;
    totals.Ratio = static_cast<float>(targetBitrate) / static_cast<float>(sourceBitrate);
    // The product is formed in extended precision and rounded to single precision once.
    totals.LastEstimate
        = static_cast<float>(static_cast<long double>(fileSize) * static_cast<long double>(totals.Ratio));
    if (!context.running && accumulate == 1)
        totals.Total = totals.Total + totals.LastEstimate;
    return SizeToText(totals.LastEstimate, context.decimalSeparator);
}
