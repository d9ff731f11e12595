#pragma once

/// What a run keeps about itself. Owned by the run; the window only reads it.
struct RunState
{
    bool Running = false; // a run is going on; estimates add nothing to the total meanwhile
    bool StopRequested = false; // every encoder ends at the next check
    int FilesDone = 0; // files finished in this run
    float BytesWritten = 0.0f; // growth of this run's results, summed over its files
};
