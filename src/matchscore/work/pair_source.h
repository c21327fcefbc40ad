// Where a task's kept scores may come from besides its computation, and where they go once
// computed. The computation asks its source for every task of the rank before it computes any,
// computes the tasks the source does not hold and offers each one's scores back as soon as
// they are kept. It knows nothing of where the source keeps them (the pair store is one such
// source, stored_pairs.h), and the source nothing of how they are computed.
//
// The plain PairSource holds nothing and keeps nothing: every task is computed.
#pragma once

#include <string>
#include <vector>

#include "matchscore/work/prior.h"
#include "matchscore/work/task_scores.h"

class PairSource {
 public:
  virtual ~PairSource() = default;

  // Called once, before any load, with every task (position in the work list) of this rank.
  virtual void open(const std::vector<int>& tasks) { (void)tasks; }

  // True, with `scores` holding task t's kept scores and `prior` its prior entries (as
  // collectPrior gives them), when the source holds scores computed from the task's present
  // inputs; false when the task is to be computed. `note` receives the lines (each with its
  // newline) that say why scores it holds could not be used, for rank 0's standard error.
  // Called on one thread, tasks in work-list order.
  virtual bool load(int t, TaskScores& scores, std::vector<matrix>& prior, std::string& note) {
    (void)t, (void)scores, (void)prior, (void)note;
    return false;
  }

  // True when the source holds scores computed from task t's present inputs, whole, without
  // taking them: a job (--job), which only fills the source, passes over such a task. Called
  // on one thread, tasks in work-list order, instead of load.
  virtual bool holds(int t) {
    (void)t;
    return false;
  }

  // Takes the kept scores of task t, just computed from the prior entries `prior`. Called on
  // the threads of the tasks, several at once.
  virtual void offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) {
    (void)t, (void)prior, (void)scores;
  }

  // Rank 0, once every task is done: `loaded` of the work list's `tasks` tasks came from the
  // sources of the ranks, the others were computed. A job: `loaded` of its own `tasks` tasks
  // were held already, the others computed and offered.
  virtual void close(int loaded, int tasks) { (void)loaded, (void)tasks; }
};
