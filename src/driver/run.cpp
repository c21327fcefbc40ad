#include "driver/run.h"

#include <cstdio>

#include "common/console.h"
#include "common/trace.h"
#include "driver/run_stages.h"

namespace {
constexpr const char* kPrompt = "Press ANY key to RUN";
}  // namespace

int runTandrel(int argc, char** argv) {
  writeOut(kPrompt);
  std::fflush(stdout);
  (void)std::getchar();

  RunState state;
  readRunOptions(argc, argv, state.options);
  DEBUGP(1);
  checkRunStart(state.options);
  loadData(state);
  checkStarFiles(state);
  indexData(state);
  buildWork(state);
  normalizeSimilarities(state);
  obtainScores(state);
  clusterScores(state);
  DEBUGP(4);
  return 0;
}
