// The match-score table from the kept scores of every task.
#pragma once

#include <vector>

#include "common/pair_table.h"
#include "matchscore/work/task_scores.h"
#include "matchscore/work/worklist.h"

// Builds the finalized matchScores (key order, rows for nodes 0 .. nodeCount - 1) from the
// scores of every task (tasks[t] for workList[t]), keyed (idxList1[c], idxList2[r]); a key
// met in two tasks keeps the later task's value. Each task's scores are released as they are
// read, so the table and what is left of the tasks' scores never hold much more than the
// table alone.
void mergeTaskScores(std::vector<TaskScores>& tasks, const std::vector<worklist>& workList,
                     int nodeCount, PairTable& matchScores);
