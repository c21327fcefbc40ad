// What every task of a rank's match-score computation reads, and the accounts of the scores the
// finished tasks keep, from which the family's memory is projected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/types.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// The run's settings and the family's tasks, shared read-only by the threads.
struct TaskInputs {
  const IterationSettings& settings;
  const VecStr& spList;
  const std::vector<worklist>& workList;
  const std::vector<blastscore>& blastscoreList;
  const std::vector<std::uint64_t>& taskMemory;  // taskMemoryNeeds, by task
};

// The scores each finished task keeps; `lock` guards the rest.
struct KeptScores {
  explicit KeptScores(std::size_t tasks) : kept(tasks, -1) {}
  std::mutex lock;
  std::vector<long long> kept;  // by task, -1 before it finishes
  std::size_t gathered = 0;     // scores of all finished tasks
};
