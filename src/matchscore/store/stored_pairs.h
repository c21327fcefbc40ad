// The pair store as the source of the tasks' scores (pair_source.h): a task whose entry matches
// its inputs is loaded from the store, and every computed task's scores are stored.
#pragma once

#include <atomic>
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
  // The store in `dir`, already opened (openPairStore), for the tasks of `workList`. The
  // proteins' best scores settings.priorBests gives are kept with the entries (none: entries
  // are written without them).
  StoredPairs(const std::string& dir, const IterationSettings& settings, const VecStr& spList,
              const VecStr& idList, const std::vector<worklist>& workList,
              const std::vector<blastscore>& blastscoreList);

  // The network digests of the species of `tasks`.
  void open(const std::vector<int>& tasks) override;
  // Loads the entry of task t when it matches the task's inputs: a line on standard output names
  // it. An entry that does not match gives the note why (the input that changed), a damaged one
  // a warning, a missing one the note that the pair is computed. Stops the run when memory runs
  // out.
  bool load(int t, TaskScores& scores, std::vector<matrix>& prior, std::string& note) override;
  // Whether the entry of task t would load (read through, nothing kept): a job's line on
  // standard error names the entry it finds; one that does not match or is damaged is said
  // there as load says it.
  bool holds(int t) override;
  // Stores the entry of task t (a job's line says so); an entry that cannot be written is
  // reported on standard error and costs the whole run only the entry, a job its success (see
  // close).
  void offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) override;
  // The counts of loaded and computed pairs, on standard error; for a job, of its own pairs,
  // and a stop (status 1) when one of them could not be stored.
  void close(int loaded, int tasks) override;

 private:
  std::string entryFile(const worklist& task) const;
  // What the entry `file` of task t holds for the task's present inputs, loaded into `scores`
  // or, without them, only checked; `note` says why one that does not match or is damaged
  // cannot be used; stops the run when memory runs out. `prior` receives the task's prior
  // entries when the file exists.
  EntryState examine(int t, const std::string& file, TaskScores* scores, std::vector<matrix>& prior,
                     std::string& note);
  // "job <I> of <N>", which opens a job's lines.
  std::string jobName() const;
  // Why an entry of `task` that did not match cannot stand for it, as the note says it.
  std::string changeText(const worklist& task, const PairInputs& now,
                         const EntryChange& change) const;

  const IterationSettings& settings_;
  const VecStr& spList_;
  const VecStr& idList_;
  const std::vector<worklist>& workList_;
  const std::vector<blastscore>& blastscoreList_;
  PairStore store_;
  VecInt pos1_, pos2_;            // collectPrior's work arrays; only load and holds use them
  std::atomic<int> unstored_{0};  // computed tasks whose entry could not be written
};

// The source of the tasks' scores under `settings`: the pair store of settings.store (already
// opened) when it names one, else a source that holds nothing.
std::unique_ptr<PairSource> pairSourceFor(const IterationSettings& settings, const VecStr& spList,
                                          const VecStr& idList,
                                          const std::vector<worklist>& workList,
                                          const std::vector<blastscore>& blastscoreList);
