// The per-pair iteration: for every task of the work list, the match scores of every node
// pair of its two species, computed on a team of worker threads and merged into matchScores.
#pragma once

#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "matchscore/prior.h"
#include "matchscore/worklist.h"

// How the iterate X is held. The networks and the prior are sparse, but X fills in within a
// few iterations on real networks, and a sparse product on a nearly full X costs several times
// the time and twice the memory of the same product on a dense X.
enum class IterateForm {
  switchToDense,  // sparse while sparse, dense once its density makes that cheaper (the program)
  allSparse,      // sparse throughout: the reference formulation, for comparisons
  allDense,       // dense from the first iteration, for comparisons
};

// Runs every task of workList on `threadCount` threads (tasks dealt in lockstep batches, a
// barrier after each) and appends the tasks' scores to matchScores, keyed (dense index of the
// first species' node, dense index of the second species' node); the caller finalizes it.
// Writes Temp/H0_<t>.txt and Temp/Last_<t>.txt and the progress lines of every task.
// Stops the run before any work when a species pair has 2^31 node pairs or more, and after
// the batch in progress when a task's prior sums to 0 ("element-wise division: division by
// zero"); matchScores is then incomplete and the run ends with status 1.
void computeMatchScores(int K, double alpha, int maxveclen, int threadCount, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairTable& matchScores,
                        IterateForm form = IterateForm::switchToDense);
