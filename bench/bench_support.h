// Per-stage measurements for the benchmark programs: wall time, processor time of the whole
// process (all threads), resident memory now and its peak.
#pragma once

#include <string>

struct StageClock {
  double wallStart;
  double cpuStart;
};

struct StageFigures {
  double wall = 0, cpu = 0;  // seconds
  double rssMiB = 0, peakMiB = 0;
};

// Starts timing a stage. With `ownPeak` the peak resident size is first reset to the current
// size (where the system allows it), so the stage reports its own peak instead of the
// process's so far.
StageClock startStage(bool ownPeak = false);

// Prints one line to standard error, "BENCH <name> wall <s> cpu <s> rss <MiB> peak <MiB>",
// and returns the figures.
StageFigures endStage(const std::string& name, const StageClock& clock);
