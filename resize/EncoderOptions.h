#pragma once

/// How the encoder lays out the channels of its output.
enum class ChannelMode { Auto, Stereo, Mono };

/// The scheduling priority the encoder runs at.
enum class Priority { AboveNormal, Normal, BelowNormal, Low };

/// What the encoder is told for every file of a run.
struct EncoderOptions
{
    int bitrate = 0; // kbit/s handed to the encoder as -b<n>
    int quality = 0; // 0 (best, slowest) to 9, handed to the encoder as -q<n>
    ChannelMode channelMode = ChannelMode::Auto;
};

/// The letter of the encoder's -m option: 'a' (auto), 's' (stereo) or 'm' (mono).
char ModeLetter(ChannelMode mode);

/// The nice value the encoder runs at: -5, 0, 10 or 19.
int NiceValue(Priority priority);

/// The channel mode (0 auto, 1 stereo, 2 mono) and the priority (0 above normal, 1 normal,
/// 2 below normal, 3 low) by the number the settings file keeps; any other number is Auto and Normal.
ChannelMode ChannelModeOfItem(int item);
Priority PriorityOfItem(int item);
