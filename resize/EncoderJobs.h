#pragma once

/// The most encoders the settings let run at once.
inline constexpr int MaxEncoderJobs = 16;

/// How many encoders run at once for the "Jobs" setting: 1 to 16 as chosen; 0 (automatic) or any
/// other value, one for each processor this process may run on, at least one.
int EncoderJobs(int setting);
