#include "StoredRunSettings.h"

#include "BitratePresets.h"

RunSettings StoredRunSettings(const Settings &stored)
{
    RunSettings run;
    run.bitrate = PresetBitrate(IsPresetIndex(stored.PresetIndex) ? stored.PresetIndex : DefaultPresetIndex);
    run.quality = stored.Quality;
    run.channelMode = ChannelModeOfItem(stored.ChannelMode);
    run.niceValue = NiceValue(PriorityOfItem(stored.PriorityIndex));
    run.jobs = stored.Jobs;
    run.keepWholeTag = stored.KeepTag;
    // Replacing a file with a result that gains nothing would only cost the original its place.
    run.replace = stored.ResultPlace == Settings::Replace;
    if (stored.SkipNotSmaller || run.replace)
        run.minSaving = stored.MinSaving;
    if (stored.ResultPlace == Settings::IntoFolder)
        run.resultFolder = stored.ResultFolder;
    run.keepTimes = stored.KeepTimes || run.replace;
    return run;
}
