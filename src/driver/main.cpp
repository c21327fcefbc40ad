#include <new>

#include "common/fail.h"
#include "common/ranks.h"
#include "common/stop_signals.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  catchStopSignals();  // before any thread starts: every thread inherits the blocked signals
  startRanks(argc, argv);
  try {
    return finishRanks(runTandrel(argc, argv));
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
