// The time the pair stage still needs, from the rate its iterations went at so far.
//
// A species pair's work is known before it starts: its two species' sizes and interactions give
// the multiply-adds of one of its iterations (taskCosts, matchscore/ranks/rank_deal.h), which
// vary a hundredfold between pairs. A rank's threads are all at work, on pairs of their own or
// helping others, so the thread time a rank spent since its first pair began, over the work of
// the iterations it finished, is what a thread takes per unit of work. The first iteration of
// every pair is left out of both: it also converts the iterate and, on a thread's first pair,
// touches fresh memory, which costs several later iterations on some machines and is not to
// come again; a finished pair's end counts with its last iteration. The work still to do on the
// rank at that pace, shared by its threads, is its time left, and the stage ends with the last
// rank. A rank that has measured nothing yet goes at the mean pace of the others; pairs taken
// from the pair store cost nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "matchscore/work/pair_progress.h"

// The work of the pair stage, fixed before it starts.
struct PairPlan {
  std::vector<std::uint64_t> costs;  // by task: the work of one iteration
  std::vector<int> rankOf;           // by task: the rank that computes it
  int ranks = 1;
  int threads = 1;  // of each rank
  int K = 0;        // iterations per pair
};

// One task as the display sees it at one moment; times in seconds on one clock.
struct TaskLook {
  TaskState state = TaskState::waiting;
  int iterations = 0;           // finished
  double began = 0.0;           // running or done tasks
  double firstIteration = 0.0;  // when its first iteration ended, with iterations > 0
  double lastIteration = 0.0;   // when its last finished iteration did, with iterations > 0
};

// Seconds the pair stage needs from `now` on; negative while no pair has finished an iteration
// past its first.
double pairSecondsLeft(const PairPlan& plan, const std::vector<TaskLook>& tasks, double now);
