#include "clustering/gamma_search.h"

#include <omp.h>

#include <atomic>
#include <new>

#include "common/console.h"
#include "common/fail.h"
#include "common/sp_list.h"
#include "common/trace.h"

namespace {
constexpr const char* kWorklist = "worklist";
constexpr const char* kFinding = "Finding Gamma Score....\n";
constexpr const char* kRound = "Round";
constexpr const char* kCount = "Count";
constexpr const char* kIdle = " Idle thread";
constexpr const char* kTaskNo = "TaskNo.";

// A thread's work buffers: the best answers of every owner so far, best first, in slots of
// kAnswersKept. Ranking keeps only what the leader lists keep, so a task never holds all of
// its answers (millions at real sizes) at once.
struct SearchWorkspace {
  std::vector<answer> best;  // owner p's answers are best[p * kAnswersKept ...]
  VecInt count;              // answers held per owner
};

// Offers an answer to an owner's list. The order is total (no two answers of one owner share
// a position), so the kept answers and their order are those of a full sort.
void offer(SearchWorkspace& ws, int owner, const answer& a) {
  answer* list = ws.best.data() + static_cast<std::size_t>(owner) * kAnswersKept;
  int& n = ws.count[static_cast<std::size_t>(owner)];
  if (n == kAnswersKept && !struct_cmp_by_freq(a, list[kAnswersKept - 1])) return;
  int at = n < kAnswersKept ? n++ : kAnswersKept - 1;
  for (; at > 0 && struct_cmp_by_freq(a, list[at - 1]); --at) list[at] = list[at - 1];
  list[at] = a;
}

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

  ws.best.resize(nA * kAnswersKept);
  ws.count.assign(nA, 0);
  auto add = [&](int owner, int partner, double s) {
    const int pp = pos(partner);
    offer(ws, owner, answer{s - pp * kPositionStep, pp});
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
    const int n = ws.count[p];
    if (n == 0) continue;
    const answer* list = ws.best.data() + p * kAnswersKept;
    board.lists[p].answers.assign(list, list + n);
    board.lists[p].owner = static_cast<int>(p);
  }
}
}  // namespace

bool struct_cmp_by_freq(const answer& x, const answer& y) {
  if (x.score != y.score) return x.score > y.score;
  return x.position < y.position;
}

void FindTheTopGammaScore(int threadCount, const std::vector<VecInt>& sp2idList,
                          const PairTable& matchScores, const VecStr& spList, const VecInt& idx2sp,
                          const VecInt& position, std::vector<leaderboard>& out) {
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

  std::atomic<bool> outOfMemory{false};
#pragma omp parallel num_threads(threadCount) default(none) \
    shared(tasks, sp2idList, matchScores, idx2sp, position, out, outOfMemory) firstprivate(W)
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
      // No exception may leave the region: running out of memory is reported after it.
      try {
        leaderboard board;
        rankTask(tasks[static_cast<std::size_t>(k)], sp2idList, matchScores, idx2sp, position, ws,
                 board);
        writeOut(kTaskNo + std::to_string(k) + "--");
        DEBUGP(301);
        out[static_cast<std::size_t>(k)] = std::move(board);
      } catch (const std::bad_alloc&) {
        outOfMemory = true;
      }
    }
  }  // the region's closing barrier: every task is stored when it ends
  if (outOfMemory) failOutOfMemory();
  DEBUGP(302);
}
