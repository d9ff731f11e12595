#pragma once

#include "RunData.h"
#include "Settings.h"

/// What the settings file asks of a run: the stored preset's bitrate (the default preset's when the
/// stored one is not in the list), quality, channel mode, priority, encoders at once ("Jobs" as
/// stored: 0 is automatic), tag choice, the saving a result must reach, and where results go.
/// Replacing sources always asks for the saving and keeps the sources' times.
RunSettings StoredRunSettings(const Settings &stored);
