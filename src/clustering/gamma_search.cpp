#include "clustering/gamma_search.h"

#include <omp.h>

#include <algorithm>

#include "common/console.h"
#include "common/sp_list.h"
#include "driver/trace.h"

namespace {
constexpr const char* kWorklist = "worklist";
constexpr const char* kFinding = "Finding Gamma Score....\n";
constexpr const char* kRound = "Round";
constexpr const char* kCount = "Count";
constexpr const char* kIdle = " Idle thread";
constexpr const char* kTaskNo = "TaskNo.";
constexpr double kPositionStep = 1e-20;

// A thread's work buffers: every answer of the task, grouped by the owner's position.
struct SearchWorkspace {
  VecInt start;                // owner p's answers are [start[p], start[p + 1])
  VecInt fill;
  std::vector<answer> answers;
};

const PairEntry* rowFirst(const PairTable& t, int node) {
  return static_cast<std::size_t>(node) + 1 < t.rowStart.size() ? rowBegin(t, node) : nullptr;
}
const PairEntry* rowLast(const PairTable& t, int node) {
  return static_cast<std::size_t>(node) + 1 < t.rowStart.size() ? rowEnd(t, node) : nullptr;
}

// Ranks the partners in B of every node of A. The rows of A's nodes give the entries stored
// (A-node, B-node), the rows of B's nodes those stored (B-node, A-node); together they are
// every entry between the two species.
void rankTask(const Kestworklist& task, const std::vector<VecInt>& sp2idList,
              const PairTable& matchScores, const VecInt& idx2sp, const VecInt& position,
              SearchWorkspace& ws, leaderboard& board) {
  const VecInt& nodesA = sp2idList[static_cast<std::size_t>(task.firstAt)];
  const VecInt& nodesB = sp2idList[static_cast<std::size_t>(task.secondAt)];
  const std::size_t nA = nodesA.size();
  auto pos = [&](int node) { return position[static_cast<std::size_t>(node)]; };
  auto inSpecies = [&](int node, int sp) { return idx2sp[static_cast<std::size_t>(node)] == sp; };

  ws.start.assign(nA + 1, 0);
  for (int x : nodesA)
    for (const PairEntry* e = rowFirst(matchScores, x); e != rowLast(matchScores, x); ++e)
      if (inSpecies(e->second, task.secondAt)) ++ws.start[static_cast<std::size_t>(pos(x)) + 1];
  for (int x : nodesB)
    for (const PairEntry* e = rowFirst(matchScores, x); e != rowLast(matchScores, x); ++e)
      if (inSpecies(e->second, task.firstAt))
        ++ws.start[static_cast<std::size_t>(pos(e->second)) + 1];
  for (std::size_t p = 0; p < nA; ++p) ws.start[p + 1] += ws.start[p];
  ws.answers.resize(static_cast<std::size_t>(ws.start[nA]));
  ws.fill.assign(ws.start.begin(), ws.start.end() - 1);
  auto add = [&](int owner, int partner, double s) {
    const int pp = pos(partner);
    ws.answers[static_cast<std::size_t>(ws.fill[static_cast<std::size_t>(owner)]++)] =
        answer{s - pp * kPositionStep, pp};
  };
  for (int x : nodesA)
    for (const PairEntry* e = rowFirst(matchScores, x); e != rowLast(matchScores, x); ++e)
      if (inSpecies(e->second, task.secondAt)) add(pos(x), e->second, e->value);
  for (int x : nodesB)
    for (const PairEntry* e = rowFirst(matchScores, x); e != rowLast(matchScores, x); ++e)
      if (inSpecies(e->second, task.firstAt)) add(pos(e->second), x, e->value);

  board.first = task.first;
  board.second = task.second;
  board.lists.assign(nA, leaderlist());
  for (std::size_t p = 0; p < nA; ++p) {
    answer* b = ws.answers.data() + ws.start[p];
    answer* e = ws.answers.data() + ws.start[p + 1];
    if (b == e) continue;
    answer* keep = e - b > kAnswersKept ? b + kAnswersKept : e;
    std::partial_sort(b, keep, e, struct_cmp_by_freq);
    board.lists[p].answers.assign(b, keep);
    board.lists[p].owner = static_cast<int>(p);
  }
}
}  // namespace

bool struct_cmp_by_freq(const answer& x, const answer& y) {
  if (x.score != y.score) return x.score > y.score;
  return x.position < y.position;
}

void FindTheTopGammaScore(int threadCount, const std::vector<VecInt>& sp2idList,
                          const PairTable& matchScores, const VecStr& spList,
                          const VecInt& idx2sp, const VecInt& position,
                          std::vector<leaderboard>& out) {
  // Species holding identifiers, each name once, in name order.
  VecInt species;
  for (std::size_t p = 0; p < spList.size(); ++p)
    if (!sp2idList[p].empty() && firstPositionOf(spList, p) == static_cast<int>(p))
      species.push_back(static_cast<int>(p));

  std::vector<Kestworklist> tasks;
  std::string text;
  for (int a : species)
    for (int b : species) {
      if (a == b) continue;
      const std::string& nameA = spList[static_cast<std::size_t>(a)];
      const std::string& nameB = spList[static_cast<std::size_t>(b)];
      tasks.push_back(Kestworklist{nameA, nameB, a, b});
      text += nameA + " " + nameB + "\n";
    }
  int W = static_cast<int>(tasks.size());
  text += kWorklist + std::to_string(W) + "\n" + kFinding;
  if (W > 0)
    text += std::to_string(sp2idList[static_cast<std::size_t>(tasks[0].firstAt)].size()) + " " +
            tasks[0].first + " " + tasks[0].second + "\n";
  writeOut(text);
  if (out.size() < tasks.size()) out.resize(tasks.size());

#pragma omp parallel num_threads(threadCount) default(none) \
    shared(tasks, sp2idList, matchScores, idx2sp, position, out) firstprivate(W)
  {
    const int t = omp_get_thread_num(), T = omp_get_num_threads();
    SearchWorkspace ws;
    for (int i = 0; i < W; i += T) {
      const int k = i + t;
      writeOut(kRound + std::to_string(i / T) + "\n" + kCount + std::to_string(k + 1) + "\n");
      if (k >= W) {
        writeOut(kIdle + std::to_string(t) + "\n");
        continue;
      }
      leaderboard board;
      rankTask(tasks[static_cast<std::size_t>(k)], sp2idList, matchScores, idx2sp, position, ws,
               board);
      writeOut(kTaskNo + std::to_string(k) + "--");
      DEBUGP(301);
      out[static_cast<std::size_t>(k)] = std::move(board);
    }
  }  // the region's closing barrier: every task is stored when it ends
  DEBUGP(302);
}
