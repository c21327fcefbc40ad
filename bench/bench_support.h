// Per-stage measurements for the benchmark programs: wall time, processor time of the whole
// process (all threads), resident memory now and its peak so far.
#pragma once

#include <string>

struct StageClock {
  double wallStart;
  double cpuStart;
};

StageClock startStage();

// Prints one line to standard error: stage name, wall s, CPU s, RSS now and peak (MiB).
void endStage(const std::string& name, const StageClock& clock);
