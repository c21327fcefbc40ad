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
constexpr const char* kNotStoredYet = "Note: %s: no entry yet; computing the match scores of %s\n";
// A job's lines, each opening with the job's name.
constexpr const char* kJobName = "job %s of %s";
constexpr const char* kJobHeld = "%s: %s already stored in %s\n";
constexpr const char* kJobStored = "%s: %s computed and stored in %s\n";
constexpr const char* kJobCounts =
    "%s (pair store %s): %s species pairs computed, %s already stored, of the family's %s\n";
constexpr const char* kJobUnstored =
    "Error: %s: the match scores of %s species pairs could not be stored in %s (see the "
    "warnings above)\n";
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

EntryState StoredPairs::examine(int t, const std::string& file, TaskScores* scores,
                                std::vector<matrix>& prior) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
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
      state = scores ? loadPairEntry(file, inputs, *scores, problem)
                     : checkPairEntry(file, inputs, problem);
    }
  } catch (const std::bad_alloc&) {
    failRun("Error: out of memory while loading the match scores of " + pairName(spList_, task) +
            " from " + file + "\n");
  }
  if (state == EntryState::damaged) writeErr(fillIn(kEntryDamaged, {file, problem}));
  return state;
}

std::string StoredPairs::jobName() const {
  return fillIn(kJobName,
                {std::to_string(settings_.job.index), std::to_string(settings_.job.count)});
}

bool StoredPairs::load(int t, TaskScores& scores, std::vector<matrix>& prior) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  const EntryState state = examine(t, file, &scores, prior);
  if (state == EntryState::missing)
    writeErr(fillIn(kNotStoredYet, {file, pairName(spList_, task)}));
  if (state != EntryState::loaded) return false;
  writeOut(fillIn(kLoadedTask, {std::to_string(t), pairName(spList_, task), file}));
  return true;
}

bool StoredPairs::holds(int t) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  std::vector<matrix> prior;
  if (examine(t, file, nullptr, prior) != EntryState::loaded) return false;
  writeErr(fillIn(kJobHeld, {jobName(), pairName(spList_, task), file}));
  return true;
}

void StoredPairs::offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  const PairInputs inputs = pairInputs(store_, settings_, spList_, task, priorDigest(prior));
  if (!storePairEntry(file, inputs, scores)) {
    writeErr(fillIn(kEntryNotWritten, {file, pairName(spList_, task)}));
    ++unstored_;
  } else if (settings_.job.count > 0) {
    writeErr(fillIn(kJobStored, {jobName(), pairName(spList_, task), file}));
  }
}

void StoredPairs::close(int loaded, int tasks) {
  const std::string computed = std::to_string(tasks - loaded);
  if (settings_.job.count == 0) {
    writeErr(fillIn(kStoreCounts, {store_.dir, std::to_string(loaded), computed}));
    return;
  }
  writeErr(fillIn(kJobCounts, {jobName(), store_.dir, computed, std::to_string(loaded),
                               std::to_string(workList_.size())}));
  // A job exists to store its pairs: one that could not is a failed job.
  if (unstored_ > 0)
    failRun(fillIn(kJobUnstored, {jobName(), std::to_string(unstored_), store_.dir}));
}

std::unique_ptr<PairSource> pairSourceFor(const IterationSettings& settings, const VecStr& spList,
                                          const VecStr& idList,
                                          const std::vector<worklist>& workList,
                                          const std::vector<blastscore>& blastscoreList) {
  if (settings.store.empty()) return std::make_unique<PairSource>();
  return std::make_unique<StoredPairs>(settings.store, settings, spList, idList, workList,
                                       blastscoreList);
}
