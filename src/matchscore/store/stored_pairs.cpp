#include "matchscore/store/stored_pairs.h"

#include <unistd.h>

#include <new>

#include "common/console.h"
#include "common/fail.h"
#include "matchscore/store/pair_entry.h"
#include "matchscore/work/task_matrices.h"

namespace {
// Each %s takes the next value in turn (fillIn).
constexpr const char* kLoadedTask = "Loaded Task ...No. %s (%s) from %s\n";
constexpr const char* kEntryNotWritten =
    "Warning: %s: cannot be written; the match scores of %s are not stored\n";
constexpr const char* kEntryDamaged = "Warning: %s: %s; computing the pair again\n";
constexpr const char* kStoreCounts = "pair store %s: %s species pairs loaded, %s computed\n";
}  // namespace

StoredPairs::StoredPairs(const std::string& dir, const IterationSettings& settings,
                         const VecStr& spList, const VecStr& idList,
                         const std::vector<worklist>& workList,
                         const std::vector<blastscore>& blastscoreList)
    : settings_(settings),
      spList_(spList),
      idList_(idList),
      workList_(workList),
      blastscoreList_(blastscoreList) {
  store_.dir = dir;
}

std::string StoredPairs::entryFile(const worklist& task) const {
  return pairEntryFile(store_.dir, spList_[static_cast<std::size_t>(task.sp1)],
                       spList_[static_cast<std::size_t>(task.sp2)]);
}

void StoredPairs::open(const std::vector<int>& tasks) {
  preparePairStore(store_.dir, spList_, idList_, workList_, tasks, store_);
}

bool StoredPairs::load(int t, TaskScores& scores, std::vector<matrix>& prior) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  std::string problem;
  EntryState state = EntryState::missing;
  try {
    // The prior's digest takes a pass over every similarity pair: only for a stored pair.
    if (access(file.c_str(), F_OK) == 0) {
      if (pos1_.empty()) {
        pos1_.assign(idList_.size(), 0);
        pos2_.assign(idList_.size(), 0);
      }
      collectPrior(task, blastscoreList_, pos1_, pos2_, prior);
      const PairInputs inputs = pairInputs(store_, settings_, spList_, task, priorDigest(prior));
      state = loadPairEntry(file, inputs, scores, problem);
    }
  } catch (const std::bad_alloc&) {
    failRun("Error: out of memory while loading the match scores of " + pairName(spList_, task) +
            " from " + file + "\n");
  }
  if (state == EntryState::damaged) writeErr(fillIn(kEntryDamaged, {file, problem}));
  if (state != EntryState::loaded) return false;
  writeOut(fillIn(kLoadedTask, {std::to_string(t), pairName(spList_, task), file}));
  return true;
}

void StoredPairs::offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  const PairInputs inputs = pairInputs(store_, settings_, spList_, task, priorDigest(prior));
  if (!storePairEntry(file, inputs, scores))
    writeErr(fillIn(kEntryNotWritten, {file, pairName(spList_, task)}));
}

void StoredPairs::close(int loaded, int tasks) {
  writeErr(
      fillIn(kStoreCounts, {store_.dir, std::to_string(loaded), std::to_string(tasks - loaded)}));
}

std::unique_ptr<PairSource> pairSourceFor(const IterationSettings& settings, const VecStr& spList,
                                          const VecStr& idList,
                                          const std::vector<worklist>& workList,
                                          const std::vector<blastscore>& blastscoreList) {
  if (settings.store.empty()) return std::make_unique<PairSource>();
  return std::make_unique<StoredPairs>(settings.store, settings, spList, idList, workList,
                                       blastscoreList);
}
