#include "EncoderOptions.h"

char ModeLetter(int channelMode)
{
    switch (channelMode) {
    case 1:
        return 's';
    case 2:
        return 'm';
    default:
        return 'a';
    }
}

int NiceValue(int priorityIndex)
{
    switch (priorityIndex) {
    case 0:
        return -5; // above normal; needs the right to raise priority, see EncoderProcess
    case 2:
        return 10;
    case 3:
        return 19; // the lowest nice level: runs only when nothing else wants the processor
    default:
        return 0;
    }
}
