#include "EncoderOptions.h"

char ModeLetter(ChannelMode mode)
{
    switch (mode) {
    case ChannelMode::Stereo:
        return 's';
    case ChannelMode::Mono:
        return 'm';
    case ChannelMode::Auto:
        break;
    }
    return 'a';
}

int NiceValue(Priority priority)
{
    switch (priority) {
    case Priority::AboveNormal:
        return -5; // needs the right to raise priority, see EncoderProcess
    case Priority::BelowNormal:
        return 10;
    case Priority::Low:
        return 19; // the lowest nice level: runs only when nothing else wants the processor
    case Priority::Normal:
        break;
    }
    return 0;
}

ChannelMode ChannelModeOfItem(int item)
{
    switch (item) {
    case 1:
        return ChannelMode::Stereo;
    case 2:
        return ChannelMode::Mono;
    default:
        return ChannelMode::Auto;
    }
}

Priority PriorityOfItem(int item)
{
    switch (item) {
    case 0:
        return Priority::AboveNormal;
    case 2:
        return Priority::BelowNormal;
    case 3:
        return Priority::Low;
    default:
        return Priority::Normal;
    }
}
