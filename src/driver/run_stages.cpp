/*
 * Carries a run through its stages over one shared RunState. The stages are reading the options,
 * the start checks, loading, indexing, building the work list, normalizing the similarities,
 * obtaining the match scores, and then printing the deal or clustering. Later stages read what
 * earlier ones left in the state: computeScores needs the work list and blastscoreList, and those
 * need the dense index that indexData fills. checkRunStart comes before loading because it starts
 * the progress display that enterStage writes to and opens the pair store. jobCount and dealJobs
 * decide whether a run writes clusters, fills its share of the store, or only plans.
 */
#include "driver/run_stages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <utility>

#include "clustering/driver_nore.h"
#include "clustering/driver_re.h"
#include "clustering/star_file.h"
#include "common/console.h"
#include "common/fail.h"
#include "common/leftovers.h"
#include "common/memory_limit.h"
#include "common/output_file.h"
#include "common/ranks.h"
#include "common/text_file.h"
#include "common/trace.h"
#include "driver/node_index.h"
#include "driver/run_progress.h"
#include "driver/thread_start.h"
#include "input/data_description.h"
#include "matchscore/engine/pair_iteration.h"
#include "matchscore/ranks/job_plan.h"
#include "matchscore/ranks/rank_deal.h"
#include "matchscore/scorefile/match_score_reader.h"
#include "matchscore/scorefile/match_score_writer.h"
#include "matchscore/store/pair_store.h"
#include "matchscore/store/stored_pairs.h"
#include "matchscore/work/temp_files.h"

namespace {
constexpr const char* kNullOutput = "Output cluster file name is null\n";
constexpr const char* kCreatingWorkList = "Creating WorkList....\n";
constexpr const char* kAdjusting = "Adjusting Sequence Data... \n";
constexpr const char* kComputing = "----- Computing -----\n";
constexpr const char* kScoreFileName = "%s_match-score.txt";
// The deal's table (--deal): a header, a line per job, two for the final run.
constexpr const char* kDealHeader = "run\tpairs\tmemory_bytes\tmemory\tspecies_pairs\n";
constexpr const char* kDealJob = "job %s\t%s\t%s\t%s\t%s\n";
constexpr const char* kDealFinal = "final\t%s\t%s\t%s\tevery pair loaded, default mode\n";
constexpr const char* kDealFinalReverse =
    "final --reverse\t%s\t%s\t%s\tevery pair loaded, reverse mode\n";
constexpr const char* kPairsToCompute = "%s species pairs";
constexpr const char* kNonReverseBanner =
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!Run Kpartite non-reverse"
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
constexpr const char* kReverseBanner =
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!Run Kpartite "
    "reverse!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";

// outputProblem returns an empty string when the file can be created. Any other text is the
// reason, and the run stops naming the file.
void checkOutput(const std::string& file) {
  const std::string problem = outputProblem(file);
  if (!problem.empty()) failInput(file, problem);
}

// Removes the hidden files that killed runs left where this run writes: beside its outputs, in
// Temp and in the pair store (each folder once, however it is named).
void removeRunLeftovers(const RunOptions& options) {
  VecStr folders;
  const bool clusters = writesClusters(options);
  if (clusters && !writtenInPlace(options.outFile))
    folders.push_back(outputFolder(options.outFile));
  // The score file's folder and the pair store are written only when the scores are computed, not
  // when they are read from --scorefile.
  if (options.scoreFile.empty()) {
    if (clusters && !writtenInPlace(scoreFileName(options)))
      folders.push_back(outputFolder(scoreFileName(options)));
    if (!options.cacheDir.empty()) folders.push_back(options.cacheDir);
  }
  if (clusters && options.reverse) folders.push_back(".");  // the star files
  if (hasTempFolder()) folders.push_back("Temp");
  // Folders are told apart by device and inode, so "." and "Temp/.." or a link to the same folder
  // are cleaned once. A folder that stat cannot reach is skipped.
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& folder : folders) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) continue;
    const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    removeLeftovers(folder, kOutputStem);
  }
}
}  // namespace

void readRunOptions(int argc, char** argv, RunOptions& options) {
  getoptions(argc, argv, options);
  printSummary(options);
  if (options.quiet) discardStandardOutput();
}

// The prefix is not bounded, so the name is not formed in a fixed buffer.
std::string scoreFileName(const RunOptions& options) {
  // A null buffer makes snprintf return the length without its terminator. A prefix of "run1"
  // gives 20 for "run1_match-score.txt", so the string gets 21 bytes to hold the terminator
  // snprintf writes, and pop_back drops it.
  const int length = std::snprintf(nullptr, 0, kScoreFileName, options.prefix.c_str());
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(name.data(), name.size(), kScoreFileName, options.prefix.c_str());
  name.pop_back();
  return name;
}

bool writesClusters(const RunOptions& options) {
  // Both counts at zero means neither --job nor --deal was given.
  return options.jobCount == 0 && options.dealJobs == 0;
}

void checkRunStart(const RunOptions& options) {
  if (options.outFile.empty()) failRun(kNullOutput);
  checkThreadsStart(options.threadCount);
  // Returning here means the deal starts no progress display, opens no store and removes no
  // leftovers.
  if (options.dealJobs > 0) return;  // the deal writes nothing and reads no store
  // Every output the run writes can be created, or the run stops now, not hours later.
  if (writesClusters(options)) {
    if (options.scoreFile.empty()) checkOutput(scoreFileName(options));
    checkOutput(options.outFile);
  }
  // The output checks run first, so an unwritable file stops the run before a log exists.
  // Leftovers are removed only after every check has passed.
  startProgress(options);  // opens the log, which may stop the run
  if (options.scoreFile.empty() && !options.cacheDir.empty()) openPairStore(options.cacheDir);
  removeRunLeftovers(options);
}

void loadData(RunState& state) {
  enterStage("loading the data");
  // With a score file, only the sequences are loaded, and blastScores and intxns stay empty for
  // the later stages.
  if (!state.options.scoreFile.empty()) {
    grabSequenceData(state.options.descFile, state.spList, state.nodes, state.options.threadCount);
    std::cerr << "size of sp-list: " << state.spList.size() << "\n";
    std::cerr << "size of id_list: " << state.nodes.idList.size() << "\n";
    return;
  }
  grabSequenceAndInteractionData(state.options.descFile, state.spList, state.nodes,
                                 state.blastScores, state.intxns, state.options.threadCount);
  std::cerr << "size of sp-list: " << state.spList.size() << "\n";
  std::size_t between = 0;
  // id2sp is indexed by load number here, since indexing has not run yet. A score counts when its
  // two proteins belong to different species.
  for (const PairEntry& e : state.blastScores.entries)
    if (state.nodes.id2sp[static_cast<std::size_t>(e.first)] !=
        state.nodes.id2sp[static_cast<std::size_t>(e.second)])
      ++between;
  std::cerr << "number of blast scores: " << state.blastScores.entries.size()
            << " # scores between species: " << between << "\n";
}

void checkStarFiles(const RunState& state) {
  if (!state.options.reverse || !writesClusters(state.options)) return;
  for (const std::string& species : state.spList) {
    const std::string starFile = star_file_name(species);
    // A star file that --readstar will read as an existing regular file is not written, so only
    // the others must be creatable.
    if (!(state.options.readStar && inputFileAt(starFile) == InputFile::regular))
      checkOutput(starFile);
  }
}

void indexData(RunState& state) {
  DEBUGP(101);
  enterStage("indexing the identifiers");
  indexLoadedData(state.nodes, state.spList, state.blastScores, state.intxns, state.idList,
                  state.id2idx, state.idx2sp);
}

void buildWork(RunState& state) {
  writeOut(kCreatingWorkList);
  enterStage("building the work list");
  buildWorkList(state.spList, state.intxns, state.idx2sp, state.workList, state.numberTable,
                state.adjTables);
  DEBUGP(102);
  // The Temp files describing the work list are written for every run but the deal.
  if (state.options.dealJobs == 0)
    WriteDynamicData(state.spList, state.idList, state.workList, state.numberTable,
                     state.adjTables);
  writeOut(kAdjusting);
  DEBUGP(103);
}

void normalizeSimilarities(RunState& state) {
  enterStage("normalizing the similarity scores");
  buildBlastscoreList(state.blastScores, state.idList, state.blastscoreList);
  // Each protein's prior best is needed only when the pair store is used, and the store is used
  // only when scores are computed.
  if (state.options.scoreFile.empty() && !state.options.cacheDir.empty())
    findPriorBests(state.blastScores, state.idList, state.idx2sp, state.priorBests);
  DEBUGP(104);
  if (state.options.dealJobs == 0) writeOut(kComputing);
}

IterationSettings iterationSettings(const RunState& state) {
  const RunOptions& o = state.options;
  IterationSettings settings;
  settings.K = o.K;
  settings.alpha = o.alpha;
  settings.maxveclen = o.maxveclen;
  settings.threads = o.threadCount;
  settings.reverse = o.reverse;
  if (o.scoreFile.empty()) settings.store = o.cacheDir;
  settings.job = JobShare{o.jobIndex, o.jobCount};
  // The pointer is set only when some best was found; otherwise the settings keep their default.
  if (!state.priorBests.best.empty()) settings.priorBests = &state.priorBests;
  const std::string descFile = o.descFile;
  // The lambda holds a pointer into state, so the settings must not outlive the RunState they came
  // from.
  const VecStr* spList = &state.spList;
  settings.similarityFile = [descFile, spList](int sp1, int sp2) {
    return similarityFileOf(descFile, (*spList)[static_cast<std::size_t>(sp1)],
                            (*spList)[static_cast<std::size_t>(sp2)]);
  };
  return settings;
}

void computeScores(RunState& state) {
  IterationSettings settings = iterationSettings(state);
  // The pairs this run computes or loads: a job's share, or every one.
  std::vector<int> pairs;
  // A job takes the tasks tasksOfRank deals to its index out of count. Otherwise every task is
  // taken in order, so five work items give 0, 1, 2, 3, 4.
  if (settings.job.count > 0) {
    pairs = tasksOfRank(state.workList, settings.job.index, settings.job.count);
  } else {
    pairs.resize(state.workList.size());
    std::iota(pairs.begin(), pairs.end(), 0);
  }
  enterStage("computing the match scores", fillIn(kPairsToCompute, {std::to_string(pairs.size())}));
  // beginPairStage returns null when no progress is shown, and shareProgress follows from that.
  settings.progress = beginPairStage(state.spList, state.workList, pairs, settings.K,
                                     settings.threads, rankCount(), settings.store);
  settings.shareProgress = settings.progress != nullptr;
  const std::unique_ptr<PairSource> source =
      pairSourceFor(settings, state.spList, state.idList, state.workList, state.blastscoreList);
  computeMatchScores(settings, state.spList, state.idList, state.workList, state.blastscoreList,
                     *source, state.matchScores);
  // endPairStage comes only after the computation has returned, so every pair's line can be
  // written.
  endPairStage();
}

void writeScores(RunState& state) {
  enterStage("writing the match-score file");
  writeOutScores(state.matchScores, state.idList, scoreFileName(state.options),
                 state.options.threadCount);
}

void readScores(RunState& state) {
  DEBUGP(2);
  enterStage("reading the match-score file");
  readMatchScoreFile(state.options.scoreFile, state.idList, state.options.threadCount,
                     state.matchScores);
}

void obtainScores(RunState& state) {
  if (!state.options.scoreFile.empty()) {
    readScores(state);
    return;
  }
  computeScores(state);
  // A job leaves its scores in the store and writes no match-score file.
  if (state.options.jobCount == 0) writeScores(state);  // a job's scores are in the store
}

void printDeal(const RunState& state) {
  const RunOptions& o = state.options;
  // peakResidentBytes stands for what every run holds before its computation, as the plan counts
  // it.
  const DealPlan plan = planJobs(state.workList, state.blastscoreList, state.idList.size(),
                                 o.maxveclen, o.dealJobs, peakResidentBytes());
  std::string table = kDealHeader;
  for (std::size_t j = 0; j < plan.jobs.size(); ++j) {
    const JobPlan& job = plan.jobs[j];
    std::string pairs;
    // Each job's species pairs are named in its task order and joined with ", ".
    for (int t : job.tasks)
      pairs += (pairs.empty() ? "" : ", ") +
               pairName(state.spList, state.workList[static_cast<std::size_t>(t)]);
    table += fillIn(kDealJob, {std::to_string(j), std::to_string(job.tasks.size()),
                               std::to_string(job.memory), formatBytes(job.memory), pairs});
  }
  // The final runs load every pair in the work list, so both of their lines give the whole list's
  // size.
  const std::string pairs = std::to_string(state.workList.size());
  table +=
      fillIn(kDealFinal, {pairs, std::to_string(plan.finalMemory), formatBytes(plan.finalMemory)});
  table += fillIn(kDealFinalReverse, {pairs, std::to_string(plan.finalReverseMemory),
                                      formatBytes(plan.finalReverseMemory)});
  writeOut(table);
}

void clusterScores(RunState& state) {
  enterStage("clustering");
  const RunOptions& o = state.options;
  // Only the non-reverse clustering takes the thread count. The reverse one takes a map for its
  // result, which it fills.
  if (o.reverse) {
    std::cerr << kReverseBanner;
    Str2Int clusterResult;
    doKpartiteMatchingStartWithStar_re(state.matchScores, state.idList, state.id2idx, state.idx2sp,
                                       state.spList, o.clMinPriThresh, o.clMinSecThresh,
                                       o.clMaxPerSp, clusterResult, o.readStar, o.outFile);
  } else {
    std::cerr << kNonReverseBanner;
    doKpartiteMatchingStartWithStar_nore(
        state.matchScores, state.idList, state.id2idx, state.idx2sp, state.spList, o.clMinPriThresh,
        o.clMinSecThresh, o.clMaxPerSp, o.threadCount, o.readStar, o.outFile);
  }
}
