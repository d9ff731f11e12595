/*
 * Translates between the typed Settings struct and the INI file. ReadSettings pulls each key
 * through its own IniFile call and filters each number to its accepted range, or falls back to the
 * default. The four write functions store groups of keys. Each IniFile call reopens the file, so
 * every key read is one pass over the file, and every key written replaces the file once. The
 * write groups chain their calls with &&, so the first failing write stops the rest of its group,
 * while the group's earlier keys stay written.
 */
#include "Settings.h"

#include "IniFile.h"
#include "SettingsKeys.h"

#include <algorithm>
#include <climits>

namespace {

// No stored number reads as this: anything the file holds is a 32-bit number other than it.
constexpr std::int32_t Missing = INT32_MIN;

// Builds the key for one list column, for example "Column3" for column 3. The loops below call it
// for 0 to ColumnCount - 1.
std::string ColumnKey(std::size_t column)
{
    return SettingsKeys::ColumnPrefix + std::to_string(column);
}

} // namespace

Settings ReadSettings(const IniFile &file)
{
    using namespace SettingsKeys;
    // A default-constructed Settings supplies every fallback, so changing a member initializer in
    // Settings.h changes what a missing key reads as.
    const Settings defaults;
    Settings settings;
    settings.LastFolder = file.ReadString(GeneralSection, Folder, defaults.LastFolder);
    // The track bar cannot show anything outside its range.
    settings.Quality = std::clamp(file.ReadInteger(GeneralSection, Quality, defaults.Quality),
        Settings::MinQuality, Settings::MaxQuality);
    // No range check here; IsPresetIndex lets a caller test whether the stored index names a
    // preset.
    settings.PresetIndex = file.ReadInteger(GeneralSection, Preset, defaults.PresetIndex);
    settings.ChannelMode = file.ReadInteger(GeneralSection, Mode, defaults.ChannelMode);
    settings.PriorityIndex = file.ReadInteger(GeneralSection, Priority, defaults.PriorityIndex);

    // The mode has always been a byte: a stored 258 is 2.
    settings.AddFilesMode = static_cast<std::uint8_t>(
        file.ReadInteger(SettingsSectionRead, AddFiles, defaults.AddFilesMode) & 0xFF);
    // Anything but exactly 1, such as 2 or -1, reads as off. The fallback 0 makes a missing key
    // off as well.
    settings.KeepTag = file.ReadInteger(SettingsSectionRead, KeepTag, 0) == 1;
    // JobsSetting maps values outside 0 to MaxJobs to 0 rather than to the default; both are 0
    // here.
    settings.Jobs = JobsSetting(file.ReadInteger(SettingsSectionRead, Jobs, defaults.Jobs));
    // A value outside MinFitMegabytes to MaxFitMegabytes, such as 0 or 2000000, falls back to 700
    // instead of being clamped the way Quality is.
    const int megabytes = file.ReadInteger(SettingsSectionRead, FitMB, defaults.FitMegabytes);
    settings.FitMegabytes = megabytes >= Settings::MinFitMegabytes && megabytes <= Settings::MaxFitMegabytes
        ? megabytes
        : defaults.FitMegabytes;
    settings.QuietErrors = file.ReadInteger(SettingsSectionRead, QuietErrors, 0) == 1;
    settings.SkipNotSmaller = file.ReadInteger(SettingsSectionRead, SkipNotSmaller, 0) == 1;
    const int minSaving = file.ReadInteger(SettingsSectionRead, MinSaving, defaults.MinSaving);
    settings.MinSaving
        = minSaving >= 0 && minSaving <= Settings::MaxMinSaving ? minSaving : defaults.MinSaving;
    // Only 1 and 2 are kept; 0, a missing key and anything else, such as 3, give Beside.
    const int place = file.ReadInteger(SettingsSectionRead, ResultPlace, Settings::Beside);
    settings.ResultPlace
        = place == Settings::IntoFolder || place == Settings::Replace ? place : Settings::Beside;
    settings.ResultFolder = file.ReadString(SettingsSectionRead, ResultFolder, defaults.ResultFolder);
    settings.KeepTimes = file.ReadInteger(SettingsSectionRead, KeepTimes, 0) == 1;

    // Missing as the fallback tells an absent key apart from a stored 0 or negative position. If
    // either key is absent, both optionals stay empty.
    const int left = file.ReadInteger(WindowSection, Left, Missing);
    const int top = file.ReadInteger(WindowSection, Top, Missing);
    if (left != Missing && top != Missing) {
        settings.WindowLeft = left;
        settings.WindowTop = top;
    }
    // A fallback of 0 fails the positive test, so a missing, zero or negative width or height
    // leaves both at 0.
    const int width = file.ReadInteger(WindowSection, Width, 0);
    const int height = file.ReadInteger(WindowSection, Height, 0);
    if (width > 0 && height > 0) {
        settings.WindowWidth = width;
        settings.WindowHeight = height;
    }
    settings.WindowMaximized = file.ReadInteger(WindowSection, Maximized, 0) == 1;
    for (std::size_t column = 0; column < settings.ColumnWidths.size(); ++column) {
        // A width of 1 to 19 and a negative or missing one all give 0, which leaves that column at
        // the list's own width.
        const int stored = file.ReadInteger(WindowSection, ColumnKey(column), 0);
        settings.ColumnWidths[column] = stored >= Settings::MinColumnWidth ? stored : 0;
    }
    return settings;
}

bool WriteWindowSettings(IniFile &file, const Settings &settings)
{
    using namespace SettingsKeys;
    // Each call rewrites the whole file, so this group costs five file replacements.
    return file.WriteString(GeneralSection, Folder, settings.LastFolder)
        && file.WriteInteger(GeneralSection, Quality, settings.Quality)
        && file.WriteInteger(GeneralSection, Preset, settings.PresetIndex)
        && file.WriteInteger(GeneralSection, Mode, settings.ChannelMode)
        && file.WriteInteger(GeneralSection, Priority, settings.PriorityIndex);
}

bool WriteDialogSettings(IniFile &file, const Settings &settings)
{
    using namespace SettingsKeys;
    // Writes under SettingsSection, which lacks the trailing blanks of the name ReadSettings uses.
    // FitMB is left out here because WriteFitSizeSetting writes it on its own.
    return file.WriteInteger(SettingsSection, AddFiles, settings.AddFilesMode)
        && file.WriteInteger(SettingsSection, KeepTag, settings.KeepTag ? 1 : 0)
        && file.WriteInteger(SettingsSection, Jobs, settings.Jobs)
        && file.WriteInteger(SettingsSection, QuietErrors, settings.QuietErrors ? 1 : 0)
        && file.WriteInteger(SettingsSection, SkipNotSmaller, settings.SkipNotSmaller ? 1 : 0)
        && file.WriteInteger(SettingsSection, MinSaving, settings.MinSaving)
        && file.WriteInteger(SettingsSection, ResultPlace, settings.ResultPlace)
        && file.WriteString(SettingsSection, ResultFolder, settings.ResultFolder)
        && file.WriteInteger(SettingsSection, KeepTimes, settings.KeepTimes ? 1 : 0);
}

bool WriteWindowPlace(IniFile &file, const Settings &settings)
{
    using namespace SettingsKeys;
    // When only one of the two optionals is set, neither is written and the function goes on with
    // the size. A failure on either write returns false before Width is written.
    if (settings.WindowLeft && settings.WindowTop
        && !(file.WriteInteger(WindowSection, Left, *settings.WindowLeft)
            && file.WriteInteger(WindowSection, Top, *settings.WindowTop)))
        return false;
    // Width and Height are written even when they are 0, which ReadSettings reads back as no
    // stored size.
    if (!(file.WriteInteger(WindowSection, Width, settings.WindowWidth)
            && file.WriteInteger(WindowSection, Height, settings.WindowHeight)
            && file.WriteInteger(WindowSection, Maximized, settings.WindowMaximized ? 1 : 0)))
        return false;
    for (std::size_t column = 0; column < settings.ColumnWidths.size(); ++column) {
        if (!file.WriteInteger(WindowSection, ColumnKey(column), settings.ColumnWidths[column]))
            return false;
    }
    return true;
}

bool WriteFitSizeSetting(IniFile &file, const Settings &settings)
{
    return file.WriteInteger(SettingsKeys::SettingsSection, SettingsKeys::FitMB, settings.FitMegabytes);
}

bool IsPresetIndex(int index)
{
    return index >= 0 && index < Settings::PresetCount;
}

int JobsSetting(std::int32_t stored)
{
    // Both bounds are inclusive, so 16 is kept, while -1 or 17 gives 0.
    return stored >= 0 && stored <= Settings::MaxJobs ? stored : 0;
}
