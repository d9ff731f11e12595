#pragma once

#include <filesystem>
#include <string>
#include <string_view>

/// A byte count as the list shows it: "1024 字节 ", "1.0009765625 Kb", "2.98023223876953 Mb".
/// Up to 15 significant digits with the given decimal separator; with a comma as separator the
/// number is cut two digits after it, without rounding ("2,98 Mb").
std::string SizeToText(float bytes, std::string_view decimalSeparator);

/// The size text of a file's length, or "错误 " when the file cannot be opened.
std::string FileSizeText(const std::filesystem::path &path, std::string_view decimalSeparator);
