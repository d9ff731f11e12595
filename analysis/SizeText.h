#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// A byte count as the list shows it: "1024 字节 ", "1.0009765625 Kb", "2.98023223876953 Mb".
/// Up to 15 significant digits with the given decimal separator; with a comma as separator the
/// number is cut two digits after it, without rounding ("2,98 Mb").
std::string SizeToText(float bytes, std::string_view decimalSeparator);

/// The length of a file in bytes, or nothing when the file cannot be opened.
std::optional<std::int64_t> FileLength(const std::filesystem::path &path);

/// The size text of a file's length as FileLength gives it, or "错误 " for none.
std::string FileSizeText(std::optional<std::int64_t> length, std::string_view decimalSeparator);

/// The size text of a file's length, or "错误 " when the file cannot be opened.
std::string FileSizeText(const std::filesystem::path &path, std::string_view decimalSeparator);
