#include "EstimateSize.h"

#include "SizeText.h"

std::string EstimateSize(const SizeEstimate &estimate, std::uint8_t accumulate, EstimateContext &context)
{
    EstimateTotals &totals = context.totals;
    totals.Ratio = estimate.sourceBytes > 0
        ? static_cast<float>(
            static_cast<double>(estimate.encoderOutputBytes) / static_cast<double>(estimate.sourceBytes))
        : 0.0f;
    totals.LastEstimate = static_cast<float>(estimate.resultBytes);
    if (!context.running && accumulate == 1) {
        totals.Total = totals.Total + totals.LastEstimate;
        totals.OutputTotal = totals.OutputTotal + static_cast<float>(estimate.encoderOutputBytes);
    }
    return SizeToText(totals.LastEstimate, context.decimalSeparator);
}
