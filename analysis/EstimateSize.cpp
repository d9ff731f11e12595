/*
 * Turns an estimate's outcome into the list's text.
 */
#include "EstimateSize.h"

#include "AnalysisTexts.h"
#include "SizeText.h"

std::string EstimateText(
    EstimateOutcome outcome, const SizeEstimate &estimate, std::string_view decimalSeparator)
{
    switch (outcome) {
    case EstimateOutcome::Missing:
        return std::string(AnalysisTexts::NoFile);
    case EstimateOutcome::NoHeader:
        return std::string(AnalysisTexts::Error);
    case EstimateOutcome::Estimated:
        break;
    }
    // The float cast rounds the byte count once, so counts above 2^24 can lose their last units.
    return SizeToText(static_cast<float>(estimate.resultBytes), decimalSeparator);
}
