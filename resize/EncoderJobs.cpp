#include "EncoderJobs.h"

#include <sched.h>

int EncoderJobs(int setting)
{
    if (setting >= 1 && setting <= MaxEncoderJobs)
        return setting;
    // The processors this process may use, which a container or `taskset` can make fewer than the
    // machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    const int count = CPU_COUNT(&allowed);
    return count > 0 ? count : 1;
}
