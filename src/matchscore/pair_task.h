// One task (a species pair) on one thread: its networks and prior, the K steps of the iteration,
// the scores it keeps, and the tasks the pair store already holds.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"

struct PairRegion;
struct PairWorkspace;

// Processes task t on the calling thread: reserves its memory, then builds, iterates and
// keeps its scores. A prior summing to 0 sets region.priorFailed; running out of memory stops
// the run.
void computeTask(PairRegion& region, int t, int tid, PairWorkspace& ws);

// The line that names the first species pair whose prior sums to 0, and why.
std::string emptyPriorMessage(const PairRegion& region);

// Loads every task of `mine` whose entry in the pair store matches its inputs, and returns the
// others, which are to be computed. A loaded task is accounted as a computed one: its scores
// are charged and checked against the budget; a worker sends them on to rank 0 at once.
std::vector<int> loadStoredTasks(PairRegion& region, const VecStr& idList,
                                 const std::vector<int>& mine);
