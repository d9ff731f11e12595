#pragma once

class ResizeRun;

/// The state of a run that the window and the run share. Touched on the GUI thread only.
struct RunState
{
    bool Running = false;        // a run is going on; estimates add nothing to the total meanwhile
    bool StopRequested = false;  // the run ends at its next check
    ResizeRun *Worker = nullptr; // the current run, none while idle
    int ElapsedSeconds = 0;      // timer ticks since the run began; 0 while idle
    int FilesDone = 0;           // files finished in this run
    float BytesWritten = 0.0f;   // growth of this run's targets, summed over its files
};
