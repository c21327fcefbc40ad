// One task (a species pair) on one thread: its networks and prior, the K steps of the iteration,
// the scores it keeps; and the tasks whose scores the region's source already holds.
#pragma once

#include <string>
#include <vector>

#include "common/types.h"

struct PairRegion;
struct PairWorkspace;

// Processes task t on the calling thread: reserves its memory, then builds, iterates and
// keeps its scores, which it offers to the region's source (a job then drops them). A prior
// summing to 0 is noted in region.emptyPrior; running out of memory stops the run.
void computeTask(PairRegion& region, int t, int tid, PairWorkspace& ws);

// The line that names the first species pair whose prior sums to 0, and why.
std::string emptyPriorMessage(const PairRegion& region);

// Takes from the region's source every task of `mine` it holds, and returns the others, which
// are to be computed. A task taken is accounted as a computed one: its Temp/H0_<t>.txt is
// written (and an earlier Temp/Last_<t>.txt removed, since it may belong to another pair), its
// scores are charged and checked against the budget; a worker sends them on to rank 0 at once.
// A job only asks whether the source holds each task (counted in region.loaded), writing no
// Temp file for it.
// What the source says of a task it could not give goes to standard error, from a worker
// through rank 0.
std::vector<int> takeHeldTasks(PairRegion& region, const std::vector<int>& mine);
