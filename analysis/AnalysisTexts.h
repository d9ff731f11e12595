#pragma once

#include <string_view>

// Result texts of the analysis and the size routines. The file list shows them as they are.
namespace AnalysisTexts {
inline constexpr std::string_view NoFile = "0";
inline constexpr std::string_view Error = "错误 ";

inline constexpr std::string_view Bytes = " 字节 ";
inline constexpr std::string_view KiloBytes = " Kb";
inline constexpr std::string_view MegaBytes = " Mb";
} // namespace AnalysisTexts
