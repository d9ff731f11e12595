#pragma once

/// The settings the encoder gets for one file, read from the main window's controls.
struct EncoderOptions
{
    int PresetIndex = 0; // item of the target preset list; gives the bitrate
    int Quality = 0; // 0 (best, slowest) to 9, handed to the encoder as -q<n>
    int ChannelMode = 0; // 0 auto, 1 stereo, 2 mono
    int PriorityIndex = 1; // 0 above normal, 1 normal, 2 below normal, 3 idle
};

/// The letter of the encoder's -m option: 'a' (auto), 's' (stereo) or 'm' (mono); any other mode is 'a'.
char ModeLetter(int channelMode);

/// The nice value the encoder runs at for a priority item: -5, 0, 10 or 19; any other item is 0.
int NiceValue(int priorityIndex);
