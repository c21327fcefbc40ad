#include <new>

#include "common/fail.h"
#include "common/stop_signals.h"
#include "eval/eval_run.h"

int main(int argc, char** argv) {
  catchStopSignals();  // before any thread starts: every thread inherits the blocked signals
  try {
    return runEval(argc, argv);
  } catch (const std::bad_alloc&) {
    failOutOfMemory();
  }
}
