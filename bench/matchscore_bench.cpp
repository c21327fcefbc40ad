// Times the match-score stages on a data set: wall time, processor time of the whole process
// (all threads) and peak resident memory of each stage, written to standard error as
// "bench <stage> wall <s> cpu <s> peak <MiB> rss <MiB>". Run it where Temp/ exists (or not,
// to leave the Temp files out) with standard output sent to /dev/null:
//
//   matchscore_bench DATA.IN [--threads T] [--K K] [--alpha A] [--maxveclen N]
//                    [--ablation] [--out FILE]
//
// --ablation runs the iteration a second time with the all-sparse iterate and reports the
// ratio of the two iteration times and the largest relative difference of the scores.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "common/types.h"
#include "driver/node_index.h"
#include "input/data_description.h"
#include "input/node_registry.h"
#include "matchscore/match_score_file.h"
#include "matchscore/pair_iteration.h"
#include "matchscore/prior.h"
#include "matchscore/temp_files.h"
#include "matchscore/worklist.h"

namespace {
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// VmHWM / VmRSS of /proc/self/status, MiB.
double statusMiB(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  return -1;
}

// Resets the peak resident size to the current one, so each stage reports its own peak.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Stage {
  std::string name;
  std::chrono::steady_clock::time_point wall0 = std::chrono::steady_clock::now();
  double cpu0 = cpuSeconds();
  double wall = 0, cpu = 0;
  explicit Stage(std::string n) : name(std::move(n)) { resetPeak(); wall0 = std::chrono::steady_clock::now(); cpu0 = cpuSeconds(); }
  void end() {
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    cpu = cpuSeconds() - cpu0;
    std::fprintf(stderr, "bench %-12s wall %8.2f s  cpu %8.2f s  peak %8.1f MiB  rss %8.1f MiB\n",
                 name.c_str(), wall, cpu, statusMiB("VmHWM:"), statusMiB("VmRSS:"));
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: matchscore_bench DATA.IN [--threads T] [--K K] [--alpha A] "
                         "[--maxveclen N] [--ablation] [--out FILE]\n");
    return 1;
  }
  const std::string desc = argv[1];
  int threads = 4, K = 20, maxveclen = -1;  // the program's defaults
  double alpha = 0.9;
  bool ablation = false;
  std::string out = "bench_match-score.txt";
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() { return std::string(i + 1 < argc ? argv[++i] : ""); };
    if (a == "--threads") threads = std::atoi(next().c_str());
    else if (a == "--K") K = std::atoi(next().c_str());
    else if (a == "--alpha") alpha = std::atof(next().c_str());
    else if (a == "--maxveclen") maxveclen = std::atoi(next().c_str());
    else if (a == "--ablation") ablation = true;
    else if (a == "--out") out = next();
  }
  std::fprintf(stderr, "bench settings threads %d K %d alpha %g maxveclen %d\n", threads, K,
               alpha, maxveclen);

  VecStr spList, idList;
  NodeRegistry nodes;
  PairTable blastScores, intxns;
  StrHash2Int id2idx;
  VecInt idx2sp;
  Stage loading("loading");
  grabSequenceAndInteractionData(desc, spList, nodes, blastScores, intxns);
  indexLoadedData(nodes, spList, blastScores, intxns, idList, id2idx, idx2sp);
  loading.end();

  Stage work("worklist+temp");
  std::vector<worklist> workList;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(spList, intxns, idx2sp, workList, numberTable, adjTables);
  WriteDynamicData(spList, idList, workList, numberTable, adjTables);
  work.end();

  Stage prior("prior");
  std::vector<blastscore> blastscoreList;
  buildBlastscoreList(blastScores, idList, blastscoreList);
  prior.end();

  Stage iteration("iteration");
  PairTable matchScores;
  computeMatchScores(K, alpha, maxveclen, threads, spList, idList, workList, blastscoreList,
                     matchScores, IterateForm::switchToDense);
  finalizePairs(matchScores, static_cast<int>(idList.size()));
  iteration.end();
  std::fprintf(stderr, "bench scores %zu entries, %zu bytes each in the table\n",
               matchScores.entries.size(), sizeof(PairEntry));

  Stage writing("file-write");
  writeOutScores(matchScores, idList, out, threads);
  writing.end();

  Stage reading("file-read");
  PairTable readBack;
  readMatchScoreFile(out, idList, id2idx, threads, readBack);
  reading.end();
  std::fprintf(stderr, "bench read back %zu entries\n", readBack.entries.size());
  readBack = PairTable();

  if (ablation) {
    Stage sparse("all-sparse");
    PairTable sparseScores;
    computeMatchScores(K, alpha, maxveclen, threads, spList, idList, workList, blastscoreList,
                       sparseScores, IterateForm::allSparse);
    finalizePairs(sparseScores, static_cast<int>(idList.size()));
    sparse.end();
    double worst = 0;
    bool sameKeys = sparseScores.entries.size() == matchScores.entries.size();
    for (std::size_t k = 0; sameKeys && k < matchScores.entries.size(); ++k) {
      const PairEntry &a = matchScores.entries[k], &b = sparseScores.entries[k];
      if (a.first != b.first || a.second != b.second) sameKeys = false;
      else worst = std::max(worst, std::fabs(a.value - b.value) / std::fabs(b.value));
    }
    std::fprintf(stderr,
                 "bench ablation all-sparse/dense-switch wall %.2f cpu %.2f; same keys %s, "
                 "largest relative difference %.3g\n",
                 sparse.wall / iteration.wall, sparse.cpu / iteration.cpu, sameKeys ? "yes" : "no",
                 worst);
  }
  return 0;
}
