#include "driver/run.h"

#include <cstdio>
#include <memory>

#include "common/console.h"
#include "common/fail.h"
#include "common/leftovers.h"
#include "common/pair_table.h"
#include "common/ranks.h"
#include "common/trace.h"
#include "common/version.h"
#include "driver/options.h"
#include "driver/run_progress.h"
#include "driver/run_stages.h"
#include "matchscore/engine/pair_iteration.h"
#include "matchscore/ranks/distributed_scores.h"
#include "matchscore/store/pair_store.h"
#include "matchscore/store/stored_pairs.h"
#include "matchscore/work/pair_progress.h"
#include "matchscore/work/temp_files.h"

namespace {
constexpr const char* kPrompt = "Press ANY key to RUN";

// A rank other than 0: computes the tasks dealt to it from the work rank 0 sends. Rank 0 reads
// and checks everything first, so a worker reads no input and writes no run-level file.
int runWorker() {
  setRunStage("receiving the work from rank 0");
  DealtWork work;
  unpackWork(awaitDealtWork(), work);
  noteMissingTemp(work, rankIndex(), rankCount());
  if (hasTempFolder()) removeLeftovers("Temp", kOutputStem);  // this rank's own Temp
  setRunStage("computing the match scores");
  if (!work.settings.store.empty()) openPairStore(work.settings.store);
  // Rank 0 shows the whole job: this rank's progress goes to it.
  std::unique_ptr<PairProgress> progress;
  if (work.settings.shareProgress) {
    progress = std::make_unique<PairProgress>(work.workList.size());
    work.settings.progress = progress.get();
  }
  const std::unique_ptr<PairSource> source =
      pairSourceFor(work.settings, work.spList, work.idList, work.workList, work.blastscoreList);
  PairTable none;  // the scores go to rank 0
  computeMatchScores(work.settings, work.spList, work.idList, work.workList, work.blastscoreList,
                     *source, none);
  return 0;
}
}  // namespace

int runTandrel(int argc, char** argv) {
  if (rankIndex() > 0) return runWorker();
  if (versionAsked(argc, argv)) {  // a question about the program, not a run: no prompt
    writeOut(versionLine("tandrel"));
    return 0;
  }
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
  if (state.options.dealJobs > 0) {
    printDeal(state);
    finishProgress();
    return 0;
  }
  obtainScores(state);
  if (writesClusters(state.options)) clusterScores(state);
  finishProgress();
  DEBUGP(4);
  return 0;
}
