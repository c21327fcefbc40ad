// The per-pair iteration: for every task of the work list, the match scores of every node
// pair of its two species, computed on a team of worker threads and merged into matchScores.
#pragma once

#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "matchscore/work/iteration_settings.h"
#include "matchscore/work/pair_source.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// Runs every task of workList on `settings.threads` threads (tasks dealt in lockstep batches,
// a barrier after each; threads without a running task of their own help the others' dense
// steps) and fills matchScores, finalized, keyed (dense index of the first species' node,
// dense index of the second species' node). Writes Temp/H0_<t>.txt and Temp/Last_<t>.txt and
// the progress lines of every task.
//
// Memory: a task reserves its buffers from the budget before taking them and waits, helping
// others, while they do not fit. Stops the run, with a message, before any work when a species
// pair has 2^31 node pairs or more or cannot fit the budget even alone; as soon as the scores
// measured so far show that the family's scores will not fit (suggesting a --maxveclen); and
// when memory runs out all the same. Stops after the batch in progress when a task's prior
// sums to 0: a line names the first such species pair and the cause (its similarity file
// missing, holding no score above 1e-9, or scores that cancel out), then the fixed line
// "element-wise division: division by zero". Every stop ends the run with status 1.
//
// Every task of this rank is first asked of `source` (pair_source.h): a task it holds is not
// computed (its Temp/H0_<t>.txt is written as a computation writes it, and an earlier
// Temp/Last_<t>.txt, which may belong to another pair, is removed); every computed task's
// scores are offered to it. Scores from the source count against the budget and in the early
// memory stop as computed ones do. At the end rank 0 closes the source with the count of the
// tasks the sources of every rank held.
//
// On more than one rank (common/ranks.h), every rank calls this with the same inputs (rank 0
// deals them to the others first) and runs only its own tasks (rank_deal.h), writing
// their Temp files; a worker sends each batch's scores to rank 0 and leaves matchScores empty,
// while rank 0 receives them on one more thread and alone fills matchScores. Each rank checks
// its own tasks against its own memory budget, and asks its own source for its own tasks.
// settings.store is not read here: the caller makes the source from it.
//
// A job (settings.job, on one rank) runs only the tasks the deal over its jobs gives it: a task
// its source holds already is passed over, every other is computed and offered to the source,
// and its scores are let go at once; matchScores stays empty. The source is closed with the
// count of the job's tasks it held.
//
// With settings.progress, every task's start, finished iterations and end (or its load from
// the source) go into that record as they happen; with settings.shareProgress on more than one
// rank, every worker sends its tasks' progress to rank 0 once a second, so that rank 0's record
// shows the whole job.
void computeMatchScores(const IterationSettings& settings, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairSource& source,
                        PairTable& matchScores);

// The same with a source that holds nothing: every task is computed.
void computeMatchScores(const IterationSettings& settings, const VecStr& spList,
                        const VecStr& idList, const std::vector<worklist>& workList,
                        const std::vector<blastscore>& blastscoreList, PairTable& matchScores);
