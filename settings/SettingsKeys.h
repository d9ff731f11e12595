#pragma once

/// Section and key names of the settings file, as it has always had them, blanks included. Settings.h
/// reads and writes the values under them; other tools find them there.
namespace SettingsKeys {
inline constexpr const char *GeneralSection = "常规   ";
inline constexpr const char *Folder = "目录";
inline constexpr const char *Quality = "品质   ";
inline constexpr const char *Preset = "比特率";
inline constexpr const char *Mode = "模式";
inline constexpr const char *Priority = "优先级  ";

/// The settings section is written as "设置" and read as "设置    "; names match without their blanks.
inline constexpr const char *SettingsSection = "设置";
inline constexpr const char *SettingsSectionRead = "设置    ";
inline constexpr const char *AddFiles = "AddFiles";
inline constexpr const char *KeepTag = "KeepTag";
inline constexpr const char *Jobs = "Jobs";
inline constexpr const char *FitMB = "FitMB";
inline constexpr const char *QuietErrors = "QuietErrors";
inline constexpr const char *SkipNotSmaller = "SkipNotSmaller";
inline constexpr const char *MinSaving = "MinSaving";
inline constexpr const char *ResultPlace = "ResultPlace";
inline constexpr const char *ResultFolder = "ResultFolder";
inline constexpr const char *KeepTimes = "KeepTimes";

inline constexpr const char *WindowSection = "窗口";
inline constexpr const char *Left = "Left";
inline constexpr const char *Top = "Top";
inline constexpr const char *Width = "Width";
inline constexpr const char *Height = "Height";
inline constexpr const char *Maximized = "Maximized";
/// "Column0" to "Column4", one for each of the list's columns.
inline constexpr const char *ColumnPrefix = "Column";
} // namespace SettingsKeys
