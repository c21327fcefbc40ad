#include "driver/run.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "clustering/driver_nore.h"
#include "clustering/driver_re.h"
#include "clustering/star_file.h"
#include "common/console.h"
#include "common/fail.h"
#include "common/output_file.h"
#include "common/pair_table.h"
#include "common/ranks.h"
#include "common/text_file.h"
#include "common/types.h"
#include "driver/node_index.h"
#include "driver/options.h"
#include "driver/thread_start.h"
#include "driver/trace.h"
#include "input/data_description.h"
#include "input/node_registry.h"
#include "matchscore/distributed_scores.h"
#include "matchscore/match_score_file.h"
#include "matchscore/pair_iteration.h"
#include "matchscore/prior.h"
#include "matchscore/temp_files.h"
#include "matchscore/worklist.h"

namespace {
constexpr const char* kPrompt = "Press ANY key to RUN";
constexpr const char* kNullOutput = "Output cluster file name is null\n";
constexpr const char* kCreatingWorkList = "Creating WorkList....\n";
constexpr const char* kAdjusting = "Adjusting Sequence Data... \n";
constexpr const char* kComputing = "----- Computing -----\n";
constexpr const char* kScoreFileName = "%s_match-score.txt";
constexpr const char* kNonReverseBanner =
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!Run Kpartite non-reverse"
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
constexpr const char* kReverseBanner =
    "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!Run Kpartite reverse!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n";
// The match-score file's name. The prefix is not bounded, so the name is not formed in a
// fixed buffer.
std::string scoreFileNameOf(const std::string& prefix) {
  const int length = std::snprintf(nullptr, 0, kScoreFileName, prefix.c_str());
  std::string name(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(name.data(), name.size(), kScoreFileName, prefix.c_str());
  name.pop_back();
  return name;
}

void checkOutput(const std::string& file) {
  const std::string problem = outputProblem(file);
  if (!problem.empty()) failInput(file, problem);
}

// A rank other than 0: computes the tasks dealt to it from the work rank 0 sends. Rank 0 reads
// and checks everything first, so a worker reads no input and writes no run-level file.
int runWorker() {
  setRunStage("receiving the work from rank 0");
  DealtWork work;
  unpackWork(awaitDealtWork(), work);
  setRunStage("computing the match scores");
  PairTable none;  // the scores go to rank 0
  computeMatchScores(work.settings, work.spList, work.idList, work.workList,
                     work.blastscoreList, none);
  return 0;
}
}  // namespace

int runTandrel(int argc, char** argv) {
  if (rankIndex() > 0) return runWorker();
  writeOut(kPrompt);
  std::fflush(stdout);
  (void)std::getchar();

  int K = 0, maxveclen = 0, clMaxPerSp = 0, threadCount = 0;
  double thresh = 0, alpha = 0, clMinPriThresh = 0, clMinSecThresh = 0;
  std::string strategy, prefix, descFile, scoreFile;
  std::string outFile = "tmp_output_cluster.txt";
  bool readStar = false, reverse = false;
  getoptions(argc, argv, K, thresh, alpha, maxveclen, clMinPriThresh, clMinSecThresh,
             clMaxPerSp, strategy, prefix, descFile, scoreFile, readStar, reverse, outFile,
             threadCount);
  printSummary(K, thresh, alpha, maxveclen, clMinPriThresh, clMinSecThresh, clMaxPerSp,
               strategy, descFile, scoreFile, readStar, reverse, outFile, threadCount);
  DEBUGP(1);
  if (outFile.empty()) failRun(kNullOutput);
  checkThreadsStart(threadCount);
  const std::string scoreFileName = scoreFileNameOf(prefix);
  const bool scoresFromFile = !scoreFile.empty();
  // Every output the run writes can be created, or the run stops now, not hours later.
  if (!scoresFromFile) checkOutput(scoreFileName);
  checkOutput(outFile);

  // Loading: identifiers in first-seen order, tables keyed by load numbers.
  setRunStage("loading the data");
  VecStr spList;
  NodeRegistry nodes;
  PairTable blastScores, intxns;
  if (scoresFromFile) {
    grabSequenceData(descFile, spList, nodes);
    std::cerr << "size of sp-list: " << spList.size() << "\n";
    std::cerr << "size of id_list: " << nodes.idList.size() << "\n";
  } else {
    grabSequenceAndInteractionData(descFile, spList, nodes, blastScores, intxns);
    std::cerr << "size of sp-list: " << spList.size() << "\n";
    std::size_t between = 0;
    for (const PairEntry& e : blastScores.entries)
      if (nodes.id2sp[static_cast<std::size_t>(e.first)] !=
          nodes.id2sp[static_cast<std::size_t>(e.second)])
        ++between;
    std::cerr << "number of blast scores: " << blastScores.entries.size()
              << " # scores between species: " << between << "\n";
  }

  // The reverse mode writes a star file per species (but those --readstar will read).
  if (reverse)
    for (const std::string& species : spList) {
      const std::string starFile = star_file_name(species);
      if (!(readStar && inputFileAt(starFile) == InputFile::regular)) checkOutput(starFile);
    }

  // Indexing: every later stage addresses nodes by their dense index.
  DEBUGP(101);
  setRunStage("indexing the identifiers");
  VecStr idList;
  StrHash2Int id2idx;
  VecInt idx2sp;
  indexLoadedData(nodes, spList, blastScores, intxns, idList, id2idx, idx2sp);

  // Match scores: the work list and its Temp files, the prior, then the scores computed on
  // the worker threads and written, or read from the given file.
  writeOut(kCreatingWorkList);
  setRunStage("building the work list");
  std::vector<worklist> workList;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(spList, intxns, idx2sp, workList, numberTable, adjTables);
  DEBUGP(102);
  WriteDynamicData(spList, idList, workList, numberTable, adjTables);
  writeOut(kAdjusting);
  DEBUGP(103);
  setRunStage("normalizing the similarity scores");
  std::vector<blastscore> blastscoreList;
  buildBlastscoreList(blastScores, idList, blastscoreList);
  DEBUGP(104);
  writeOut(kComputing);
  PairTable matchScores;
  if (scoresFromFile) {
    DEBUGP(2);
    setRunStage("reading the match-score file");
    readMatchScoreFile(scoreFile, idList, id2idx, threadCount, matchScores);
  } else {
    setRunStage("computing the match scores");
    IterationSettings settings;
    settings.K = K;
    settings.alpha = alpha;
    settings.maxveclen = maxveclen;
    settings.threads = threadCount;
    settings.reverse = reverse;
    settings.similarityFile = [&descFile, &spList](int sp1, int sp2) {
      return similarityFileOf(descFile, spList[static_cast<std::size_t>(sp1)],
                              spList[static_cast<std::size_t>(sp2)]);
    };
    computeMatchScores(settings, spList, idList, workList, blastscoreList, matchScores);
    setRunStage("writing the match-score file");
    writeOutScores(matchScores, idList, scoreFileName, threadCount);
  }

  // Clustering: the banner, then the driver of the chosen mode.
  setRunStage("clustering");
  if (reverse) {
    std::cerr << kReverseBanner;
    Str2Int clusterResult;
    doKpartiteMatchingStartWithStar_re(matchScores, idList, id2idx, idx2sp, spList,
                                       clMinPriThresh, clMinSecThresh, clMaxPerSp, clusterResult,
                                       readStar, outFile);
  } else {
    std::cerr << kNonReverseBanner;
    doKpartiteMatchingStartWithStar_nore(matchScores, idList, id2idx, idx2sp, spList,
                                         clMinPriThresh, clMinSecThresh, clMaxPerSp,
                                         threadCount, readStar, outFile);
  }

  DEBUGP(4);
  return 0;
}
