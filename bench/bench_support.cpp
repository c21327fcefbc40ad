#include "bench_support.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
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
double rssNowMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}
double rssPeakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}
}  // namespace

StageClock startStage() { return StageClock{wallNow(), cpuNow()}; }

void endStage(const std::string& name, const StageClock& clock) {
  std::fprintf(stderr, "BENCH %-28s wall %9.3f s  cpu %9.3f s  rss %9.1f MiB  peak %9.1f MiB\n",
               name.c_str(), wallNow() - clock.wallStart, cpuNow() - clock.cpuStart, rssNowMiB(),
               rssPeakMiB());
}
