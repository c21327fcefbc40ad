/*
 * Serves the tasks' scores from the pair store folder as a PairSource. open fills the network
 * digests for this rank's tasks and takes the proteins' best scores from the settings. load and
 * holds both go through examine: only when a task's entry file exists does it collect and digest
 * the task's prior, then load or merely check the entry, turning a stale or damaged result into a
 * note. offer writes each computed task's entry and counts the ones that fail. close reports the
 * counts and fails a job that left any pair unstored.
 */
#include "matchscore/store/stored_pairs.h"

#include <unistd.h>

#include <charconv>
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
// Both of these take the entry's file first, then the reason it cannot be used.
constexpr const char* kEntryDamaged = "Warning: %s: %s; computing the pair again\n";
constexpr const char* kEntryStale = "Note: %s: %s; computing the pair again\n";
constexpr const char* kOtherLayout = "it is in a layout this version does not read";
constexpr const char* kOtherPair = "it holds another species pair";
constexpr const char* kNetworkChanged = "the network of %s changed";
constexpr const char* kNetworksChanged = "the networks of %s and %s changed";
constexpr const char* kSettingsChanged = "it was computed with %s, this run asks for %s";
constexpr const char* kOtherMethod = "it was computed by another version of the method";
constexpr const char* kPriorRaised =
    "the prior changed: %s raised the best similarity score of %s of their proteins";
constexpr const char* kPriorFell =
    "the prior changed: the best similarity score of %s of their proteins fell";
constexpr const char* kPriorAlsoFell = ", and that of %s fell";
constexpr const char* kPriorBetween =
    "the prior changed: the similarity scores between %s and %s changed";
constexpr const char* kSettingK = "--K %s";
constexpr const char* kSettingAlpha = "--alpha %s";
constexpr const char* kSettingMaxveclen = "--maxveclen %s";
constexpr const char* kNoMaxveclen = "no --maxveclen";
constexpr const char* kSpecies = "species %s";
constexpr const char* kPriorUnknown =
    "the prior changed (the similarity scores between them, or a protein's best similarity "
    "score)";

// The shortest text that reads back as `value`: an alpha as it was typed.
std::string shortestText(double value) {
  // to_chars without a precision writes the shortest text that reads back exactly, so 0.1 prints
  // as "0.1"; no double's shortest form needs 32 characters.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The settings of `in` that `change` found changed, as options.
std::string settingsText(const PairInputs& in, const EntryChange& change) {
  std::string text;
  // Joins the options with single spaces; the first one gets none.
  auto add = [&](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
  if (change.K) add(fillIn(kSettingK, {std::to_string(in.K)}));
  if (change.alpha) add(fillIn(kSettingAlpha, {shortestText(in.alpha)}));
  // A negative maxveclen means every score is kept, so it is written as the absence of the option.
  if (change.maxveclen)
    add(in.maxveclen < 0 ? kNoMaxveclen
                         : fillIn(kSettingMaxveclen, {std::to_string(in.maxveclen)}));
  return text;
}

// "species A", "species A and B", "species A, B and C".
std::string speciesList(const VecStr& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return fillIn(kSpecies, {list});
}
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
  // Only the folder is known here; the network digests and the best scores arrive in open.
  store_.dir = dir;
}

std::string StoredPairs::changeText(const worklist& task, const PairInputs& now,
                                    const EntryChange& change) const {
  // A different layout or species pair makes the other comparisons meaningless, so it is the whole
  // reason.
  if (change.layout) return kOtherLayout;
  if (change.species) return kOtherPair;
  VecStr reasons;
  // Two changed networks give one reason naming both species, not two reasons.
  if (change.network1 && change.network2)
    reasons.push_back(fillIn(kNetworksChanged, {now.species1, now.species2}));
  else if (change.network1 || change.network2)
    reasons.push_back(fillIn(kNetworkChanged, {change.network1 ? now.species1 : now.species2}));
  // Both sides are written with the same change flags, so only the differing options appear. For
  // example, stored K 10 against K 20 now gives "computed with --K 10, this run asks for --K 20".
  if (change.K || change.alpha || change.maxveclen)
    reasons.push_back(
        fillIn(kSettingsChanged, {settingsText(change.stored, change), settingsText(now, change)}));
  if (change.method) reasons.push_back(kOtherMethod);
  if (change.prior && !change.network1 && !change.network2) {
    // Without best scores stored in the entry, a raised or fallen best cannot be told from a
    // change between the two species.
    if (!change.bestsStored) {
      reasons.push_back(kPriorUnknown);
    } else if (!change.raised.empty()) {
      // The species whose scores gave the raised proteins their best score now.
      std::vector<bool> raisedBy(spList_.size(), false);
      for (int u : change.raised) {
        // Local indices count task.idxList1 first, then idxList2. With idxList1 of size 5, u=7 is
        // idxList2[2], a global node index into bests->source.
        const std::size_t local = static_cast<std::size_t>(u);
        const int node = local < task.idxList1.size() ? task.idxList1[local]
                                                      : task.idxList2[local - task.idxList1.size()];
        const int source = store_.bests->source[static_cast<std::size_t>(node)];
        // A protein whose raised best has no source species (negative) names no species.
        if (source >= 0) raisedBy[static_cast<std::size_t>(source)] = true;
      }
      VecStr names;
      // Species are listed in spList order, each at most once, however many of their proteins were
      // raised.
      for (std::size_t sp = 0; sp < spList_.size(); ++sp)
        if (raisedBy[sp]) names.push_back(spList_[sp]);
      std::string text =
          fillIn(kPriorRaised, {speciesList(names), std::to_string(change.raised.size())});
      if (change.fallen > 0) text += fillIn(kPriorAlsoFell, {std::to_string(change.fallen)});
      reasons.push_back(text);
    } else if (change.fallen > 0) {
      reasons.push_back(fillIn(kPriorFell, {std::to_string(change.fallen)}));
    } else {
      reasons.push_back(fillIn(kPriorBetween, {now.species1, now.species2}));
    }
  }
  std::string text;
  // The reasons are joined with "; " into the single text the stale note carries.
  for (const std::string& reason : reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

std::string StoredPairs::entryFile(const worklist& task) const {
  return pairEntryFile(store_.dir, spList_[static_cast<std::size_t>(task.sp1)],
                       spList_[static_cast<std::size_t>(task.sp2)]);
}

void StoredPairs::open(const std::vector<int>& tasks) {
  preparePairStore(store_.dir, spList_, idList_, workList_, tasks, store_);
  // Set after preparePairStore, and read by pairInputs, which decides whether an entry carries the
  // best scores.
  store_.bests = settings_.priorBests;
}

EntryState StoredPairs::examine(int t, const std::string& file, TaskScores* scores,
                                std::vector<matrix>& prior, std::string& note) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  std::string problem;
  EntryState state = EntryState::missing;
  try {
    // The prior's digest takes a pass over every similarity pair: only for a stored pair.
    if (access(file.c_str(), F_OK) == 0) {
      // The work arrays are sized to idList once and reused for every task. Load and holds are
      // called on one thread, so one pair serves each call in turn.
      if (pos1_.empty()) {
        pos1_.assign(idList_.size(), 0);
        pos2_.assign(idList_.size(), 0);
      }
      collectPrior(task, blastscoreList_, pos1_, pos2_, prior);
      const PairInputs inputs = pairInputs(store_, settings_, spList_, task, priorDigest(prior));
      EntryChange change;
      // Null scores are the holds path: the entry is checked but nothing is kept.
      state = scores ? loadPairEntry(file, inputs, *scores, problem, &change)
                     : checkPairEntry(file, inputs, problem, &change);
      if (state == EntryState::stale)
        note = fillIn(kEntryStale, {file, changeText(task, inputs, change)});
    }
  } catch (const std::bad_alloc&) {
    // The allocation can fail in collectPrior, the digest or the entry read; failRun stops the
    // whole run.
    failRun("Error: out of memory while loading the match scores of " + pairName(spList_, task) +
            " from " + file + "\n");
  }
  // The damaged note carries the problem text the entry reader gave.
  if (state == EntryState::damaged) note = fillIn(kEntryDamaged, {file, problem});
  return state;
}

std::string StoredPairs::jobName() const {
  return fillIn(kJobName,
                {std::to_string(settings_.job.index), std::to_string(settings_.job.count)});
}

bool StoredPairs::load(int t, TaskScores& scores, std::vector<matrix>& prior, std::string& note) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  const EntryState state = examine(t, file, &scores, prior, note);
  // Stale and damaged notes were already written by examine; only a missing entry gets its note
  // here.
  if (state == EntryState::missing) note = fillIn(kNotStoredYet, {file, pairName(spList_, task)});
  if (state != EntryState::loaded) return false;
  // A loaded task is announced on standard output, unlike the notes, which go to standard error.
  writeOut(fillIn(kLoadedTask, {std::to_string(t), pairName(spList_, task), file}));
  return true;
}

bool StoredPairs::holds(int t) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  std::vector<matrix> prior;
  std::string note;
  const EntryState state = examine(t, file, nullptr, prior, note);
  if (!note.empty()) writeErr(note);  // a job runs as one process
  if (state != EntryState::loaded) return false;
  writeErr(fillIn(kJobHeld, {jobName(), pairName(spList_, task), file}));
  return true;
}

void StoredPairs::offer(int t, const std::vector<matrix>& prior, const TaskScores& scores) {
  const worklist& task = workList_[static_cast<std::size_t>(t)];
  const std::string file = entryFile(task);
  // The entry records the digest of the very prior the scores came from, which is what examine
  // recomputes for the same task later.
  const PairInputs inputs = pairInputs(store_, settings_, spList_, task, priorDigest(prior));
  if (!storePairEntry(file, inputs, scores)) {
    writeErr(fillIn(kEntryNotWritten, {file, pairName(spList_, task)}));
    // Atomic because offer runs on several task threads at once.
    ++unstored_;
  } else if (settings_.job.count > 0) {
    writeErr(fillIn(kJobStored, {jobName(), pairName(spList_, task), file}));
  }
}

void StoredPairs::close(int loaded, int tasks) {
  // For example, 10 tasks with 4 loaded gives 6 computed.
  const std::string computed = std::to_string(tasks - loaded);
  // Not a job: only the summary line is written, and unstored entries do not fail the run.
  if (settings_.job.count == 0) {
    writeErr(fillIn(kStoreCounts, {store_.dir, std::to_string(loaded), computed}));
    return;
  }
  // The last count is the whole work list, the family's pairs, not the job's share.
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
  // An empty store name gives the base PairSource, so every task is computed and nothing is kept.
  if (settings.store.empty()) return std::make_unique<PairSource>();
  return std::make_unique<StoredPairs>(settings.store, settings, spList, idList, workList,
                                       blastscoreList);
}
