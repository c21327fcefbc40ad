// The top gamma-score search: for every ordered pair of species (A, B) and every node of A,
// the node's partners in B ranked by match score, computed for all pairs on worker threads.
#pragma once

#include <string>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"

// Number of answers a leader list keeps: star building reads at most the first ten, and it
// needs the whole list only when there are fewer.
constexpr int kAnswersKept = 10;

// The step a partner's position lowers its score by in the ranking; star building adds it
// back.
constexpr double kPositionStep = 1e-20;

// One ranked partner: the match score lowered by 1e-20 times the partner's position (so
// that among equal scores the lower position ranks first), and the partner's position in its
// species' list.
struct answer {
  double score = 0.0;
  int position = 0;
};

// The ranked partners of one node towards one other species, best first: all of them when
// there are fewer than kAnswersKept, else the kAnswersKept best.
struct leaderlist {
  std::vector<answer> answers;
  int owner = 0;  // the node's own position, set once it has an answer
};

// One task of the search: rank the partners in `second` of every node of `first`.
struct Kestworklist {
  std::string first;
  std::string second;
  int firstAt = 0;   // spList position of first (the species' first position)
  int secondAt = 0;  // spList position of second
};

// The result of one task: element p of `lists` belongs to the node at position p of the
// first species' list.
struct leaderboard {
  std::string first;
  std::string second;
  std::vector<leaderlist> lists;
};

// Greater adjusted score first; equal scores by ascending position, so the order is total and
// runs are reproducible.
bool struct_cmp_by_freq(const answer& x, const answer& y);

// Runs one task per ordered pair of distinct species holding identifiers (species in name
// order), on `threadCount` threads: thread t takes tasks t, t + T, ... and writes only element
// k of `out` for its task k. `sp2idList` holds per spList position the dense indices of that
// species, `idx2sp` each node's species as its first spList position, `position` each node's
// position in its species' list; `matchScores` must be finalized over every node. Entries are
// read in both orientations; entries within a species or between other species are passed
// over. `out` is grown to the number of tasks when it is smaller; other elements are left as
// they are. Prints the task list and progress lines on standard output and the traces 301
// (per task) and 302.
void FindTheTopGammaScore(int threadCount, const std::vector<VecInt>& sp2idList,
                          const PairTable& matchScores, const VecStr& spList, const VecInt& idx2sp,
                          const VecInt& position, std::vector<leaderboard>& out);
