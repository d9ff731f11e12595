#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class IniFile;

/// Every value of the settings file, typed, with the defaults that a missing file, key or
/// unreadable number gives. The first five are the main window's choices (section "常规   "), the
/// next ones belong to the settings and fit-size dialogs (section "设置"), the last ones are the main
/// window's place and its list's column widths (section "窗口"); SettingsKeys names them.
struct Settings
{
    static constexpr int MinQuality = 0;
    static constexpr int MaxQuality = 9;
    /// The preset list has 13 items and opens at "80kbit 32000Hz"; analysis/BitratePresets.h holds
    /// the list itself, and the window checks at compile time that both agree.
    static constexpr int PresetCount = 13;
    static constexpr int DefaultPresetIndex = 5;
    static constexpr int MaxJobs = 16;
    static constexpr int MinFitMegabytes = 1;
    static constexpr int MaxFitMegabytes = 1'000'000;
    static constexpr int DefaultFitMegabytes = 700;
    static constexpr int MaxMinSaving = 90;
    static constexpr int DefaultMinSaving = 10;
    static constexpr int ColumnCount = 5;
    static constexpr int MinColumnWidth = 20;

    std::string LastFolder; // where the add-files dialog opens: a folder ending in "/", or empty
    int Quality = 0; // MinQuality to MaxQuality
    // The three list choices are kept as stored: an index outside a list selects nothing there.
    int PresetIndex = DefaultPresetIndex;
    int ChannelMode = 0; // 0 automatic, 1 stereo, 2 mono
    int PriorityIndex = 1; // 0 above normal, 1 normal, 2 below normal, 3 low

    std::uint8_t AddFilesMode = 3; // 1 never, 2 always, 3 ask; other values come from a hand-edited file
    bool KeepTag = false; // results keep the source's whole tag
    int Jobs = 0; // encoders at once: 0 automatic, 1 to MaxJobs
    int FitMegabytes = DefaultFitMegabytes; // the size last offered by the fit-size dialog
    bool QuietErrors = false; // a run's failures go to the status column, not into message boxes
    bool SkipNotSmaller = false; // keep only results at least MinSaving percent smaller
    int MinSaving = DefaultMinSaving; // percent, 0 to MaxMinSaving
    /// Where results go: beside their sources, below a folder that mirrors the sources, or in
    /// place of the sources with the originals moved to the Trash.
    enum Place { Beside = 0, IntoFolder = 1, Replace = 2 };
    int ResultPlace = Beside;
    std::string ResultFolder; // the folder results go into with IntoFolder
    bool KeepTimes = false; // a result keeps its source's modification time (always when replacing)

    // The main window as it was when it last closed: its normal place, frame excluded, and whether it
    // was maximized. The window decides whether the place still fits a screen.
    std::optional<int> WindowLeft {}; // WindowLeft and WindowTop are both there or both missing
    std::optional<int> WindowTop {};
    int WindowWidth = 0; // WindowWidth and WindowHeight: both positive, or 0 when none was stored
    int WindowHeight = 0;
    bool WindowMaximized = false;
    std::array<int, ColumnCount> ColumnWidths {}; // 0: the list's own width for that column

    bool operator==(const Settings &) const = default;
};

/// Reads every value from `file`: a missing file, section or key, or a value that is not a whole
/// number, gives the default. Quality is clamped to its range; "AddFiles" keeps the low 8 bits of the
/// number; "KeepTag" is on only for 1; "Jobs" outside 0 to MaxJobs and "FitMB" outside its range give
/// their defaults; "QuietErrors", "SkipNotSmaller" and "KeepTimes" are on only for 1, "MinSaving"
/// outside 0 to MaxMinSaving gives its default, and "ResultPlace" other than 0, 1 or 2 is 0. The preset, mode
/// and priority indexes are kept as stored. "Left" and "Top" count only together, "Width" and "Height" only
/// together and when both are positive; "Maximized" is on only for 1; a "Column0" to "Column4" narrower
/// than MinColumnWidth gives 0.
Settings ReadSettings(const IniFile &file);

/// The main window's group: folder, quality, preset, mode and priority, in that order.
/// The first write that fails ends the group; false then, and the later keys are not written.
bool WriteWindowSettings(IniFile &file, const Settings &settings);

/// The settings dialog's group: "AddFiles", "KeepTag" (1 or 0), "Jobs", "QuietErrors",
/// "SkipNotSmaller" (1 or 0), "MinSaving", "ResultPlace", "ResultFolder" and "KeepTimes", in that order,
/// ending at the first write that fails as WriteWindowSettings does.
bool WriteDialogSettings(IniFile &file, const Settings &settings);

/// The window's place: "Left", "Top", "Width", "Height", "Maximized" (1 or 0) and "Column0" to "Column4",
/// in that order, ending at the first write that fails as WriteWindowSettings does. Left and Top are
/// written only when both are there.
bool WriteWindowPlace(IniFile &file, const Settings &settings);

/// The fit-size dialog's "FitMB".
bool WriteFitSizeSetting(IniFile &file, const Settings &settings);

/// Whether a stored preset index names one of the presets.
bool IsPresetIndex(int index);

/// What a stored "Jobs" number stands for: itself from 0 (automatic) to MaxJobs, otherwise 0.
int JobsSetting(std::int32_t stored);
