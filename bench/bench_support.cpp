/*
 * Stage timing pairs startStage, which records wall and process processor start times, with
 * endStage, which takes the differences and reads current and peak resident memory from the
 * process status file.
 */
#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {
double wallNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double cpuNow() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// A "VmRSS:"-style line of /proc/self/status, in MiB; -1 when missing.
double statusMiB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  return -1;
}
}  // namespace

StageClock startStage(bool ownPeak) {
  if (ownPeak) {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 resets the peak resident size to the current one; if the file cannot be opened,
    // the write is silently dropped.
    clear << "5";
  }
  return StageClock{wallNow(), cpuNow()};
}

StageFigures endStage(const std::string& name, const StageClock& clock) {
  StageFigures f;
  f.wall = wallNow() - clock.wallStart;
  f.cpu = cpuNow() - clock.cpuStart;
  f.rssMiB = statusMiB("VmRSS:");
  f.peakMiB = statusMiB("VmHWM:");
  std::fprintf(stderr, "BENCH %-28s wall %9.3f s  cpu %9.3f s  rss %9.1f MiB  peak %9.1f MiB\n",
               name.c_str(), f.wall, f.cpu, f.rssMiB, f.peakMiB);
  return f;
}
