// The pair store as the source of the tasks' scores (pair_source.h): a task whose entry matches
// its inputs is loaded from the store, and every computed task's scores are stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/store/pair_store.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/pair_source.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

class StoredPairs : public PairSource {
 public:
  // The store in `dir`, already opened (openPairStore), for the tasks of `workList`.
  StoredPairs(const std::string& dir, const IterationSettings& settings, const VecStr& spList,
              const VecStr& idList, const std::vector<worklist>& workList,
              const std::vector<blastscore>& blastscoreList);

  // The network digests of the species of `tasks`.
  void open(const std::vector<int>& tasks) override;
  // Loads the entry of task t when it matches the task's inputs: a line on standard output names
  // it; a damaged entry is reported on standard error. Stops the run when memory runs out.
  bool load(int t, TaskScores& scores, std::vector<matrix>& prior) override;
  // Stores the entry of task t; an entry that cannot be written only costs the entry, so it is
  // reported on standard error and the run goes on.
  void offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) override;
  // The counts of loaded and computed pairs, on standard error.
  void close(int loaded, int tasks) override;

 private:
  std::string entryFile(const worklist& task) const;

  const IterationSettings& settings_;
  const VecStr& spList_;
  const VecStr& idList_;
  const std::vector<worklist>& workList_;
  const std::vector<blastscore>& blastscoreList_;
  PairStore store_;
  VecInt pos1_, pos2_;  // collectPrior's work arrays; only load uses them
};

// The source of the tasks' scores under `settings`: the pair store of settings.store (already
// opened) when it names one, else a source that holds nothing.
std::unique_ptr<PairSource> pairSourceFor(const IterationSettings& settings, const VecStr& spList,
                                          const VecStr& idList,
                                          const std::vector<worklist>& workList,
                                          const std::vector<blastscore>& blastscoreList);
