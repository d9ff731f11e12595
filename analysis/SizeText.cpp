/*
 * Turns byte counts into display text. SizeToText scales by 1024 into kilobytes or megabytes and
 * prints up to 15 significant digits with the caller's decimal separator. FileSizeText gives it a
 * file's length, or returns the error text when FileLength could not open the file.
 */
#include "SizeText.h"

#include "AnalysisTexts.h"
#include "SourceFile.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float OneKiloth = 0.0009765625f; // 1/1024, exact in single precision

std::string GeneralNumber(float value, std::string_view decimalSeparator)
{
    char digits[64];
    // %.15g leaves off trailing zeros, so whole values print without a point.
    std::snprintf(digits, sizeof digits, "%.15g", static_cast<double>(value));
    std::string text(digits);
    if (const auto point = text.find('.'); point != std::string::npos)
        text.replace(point, 1, decimalSeparator);
    return text;
}

} // namespace

std::string SizeToText(float bytes, std::string_view decimalSeparator)
{
    std::string_view unit = AnalysisTexts::Bytes;
    // The test is strictly greater: exactly 1024 stays in bytes, while 1025 becomes 1.0009765625
    // Kb.
    if (bytes > 1024.0f) {
        bytes = bytes * OneKiloth;
        unit = AnalysisTexts::KiloBytes;
        // There are only two steps, so anything beyond 1024 Mb is still shown in megabytes.
        if (bytes > 1024.0f) {
            bytes = bytes * OneKiloth;
            unit = AnalysisTexts::MegaBytes;
        }
    }
    std::string number = GeneralNumber(bytes, decimalSeparator);
    // A comma keeps only two digits behind it, cut rather than rounded.
    if (const auto comma = number.find(','); comma != std::string::npos)
        number.resize(std::min(number.size(), comma + 3));
    return number.append(unit);
}

std::optional<std::int64_t> FileLength(const std::filesystem::path &path)
{
    const SourceFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    return file.size();
}

std::string FileSizeText(std::optional<std::int64_t> length, std::string_view decimalSeparator)
{
    if (!length)
        return std::string(AnalysisTexts::Error);
    return SizeToText(static_cast<float>(*length), decimalSeparator);
}

std::string FileSizeText(const std::filesystem::path &path, std::string_view decimalSeparator)
{
    return FileSizeText(FileLength(path), decimalSeparator);
}
