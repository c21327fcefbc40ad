// A task's memory: what each species pair needs, the budget of the run, the checks that stop a
// run which cannot fit before any work, and the projection of the kept scores as tasks finish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/types.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

struct KeptScores;
struct TaskInputs;

// The memory each task reserves before it starts: its dense buffers and flags, and what it
// holds besides (the sparse iterate it starts from, term lists, the prior).
std::vector<std::uint64_t> taskMemoryNeeds(const std::vector<worklist>& workList,
                                           const std::vector<blastscore>& blastscoreList,
                                           std::size_t nodeCount);

// The memory the run may use: what the system has available, less a margin for everything the
// budget does not follow.
std::uint64_t systemBudget();

// The budget systemBudget gives when the system has `available` bytes available.
std::uint64_t budgetOf(std::uint64_t available);

// The least memory available for which systemBudget gives at least `budget` bytes.
std::uint64_t memoryForBudget(std::uint64_t budget);

// The most memory the kept scores of every task of workList can take in a run that holds them
// all (a run that loads every pair from the pair store): each task keeps at most its node pairs
// (at most maxveclen + 1 of them; -1: no bound), held as the task keeps them and in the table
// they merge into, and, for the reverse clustering, beside it the largest share keyed towards
// one species.
std::uint64_t keptScoresBound(const std::vector<worklist>& workList, int maxveclen, bool reverse);

// Stops the run before any work when a task would have 2^31 node pairs or more: its keys
// and flag count would not fit the int range, and its dense matrix alone would take 16 GiB.
void checkTaskSizes(const VecStr& spList, const std::vector<worklist>& workList);

// Stops the run before any work when one of this rank's tasks cannot fit the budget even alone.
void checkTasksFit(const VecStr& spList, const std::vector<worklist>& workList,
                   const std::vector<int>& mine, const std::vector<std::uint64_t>& needs,
                   std::uint64_t budget);

// The advice that ends a memory stop: "; keep fewer scores per species pair with --maxveclen
// (for example --maxveclen N)" with an N under which the family's scores fit `budget`.
std::string keepFewerScores(const TaskInputs& inputs, std::uint64_t budget);

// Records the scores task t keeps and checks that the family's scores, projected from the
// tasks finished so far, will fit `budget` once merged into the table (and, for the reverse
// clustering, with the largest set of scores keyed towards one species gathered beside it).
// Returns the message that stops the run when they will not, else an empty text.
std::string scoresOverBudget(const TaskInputs& inputs, KeptScores& kept, std::uint64_t budget,
                             int t, std::size_t keptNow);
