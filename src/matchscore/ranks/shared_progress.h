// The progress of the tasks dealt to the workers (pair_progress.h), on its way to rank 0, whose
// record then shows the whole job: each worker sends the state of its tasks once a second, and
// a last time when its tasks are done; rank 0 takes them into its own record, the workers'
// times moved onto its own clock.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "matchscore/work/pair_progress.h"

// A worker: a thread that sends the state of `tasks` in `progress` to rank 0 every second
// while `running` holds, then once more, marked as its last.
std::thread startProgressShipping(const PairProgress& progress, std::vector<int> tasks,
                                  const std::atomic<bool>& running);

// Rank 0: a thread that takes the workers' progress into `progress` until each of `workers`
// workers has sent its last.
std::thread startProgressCollecting(PairProgress& progress, int workers);
