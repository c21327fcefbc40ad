// reverse_bench DATA.IN MAXVECLEN STDOUT: times a reverse-mode run stage by stage, the way the
// driver runs it (K 20, alpha 0.9, 2 threads), then the clustering once more with the star
// files the first clustering wrote (--readstar). Standard output (the per-pair lines of star
// building and the cluster lines) goes to STDOUT (/dev/null or a file); the program's own
// messages and the BENCH lines go to standard error. Run it in a scratch directory holding
// Temp/ and the family's data.in with its data directory: star files and the cluster file are
// written there.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "bench_support.h"
#include "clustering/driver_re.h"
#include "common/pair_table.h"
#include "driver/node_index.h"
#include "input/data_description.h"
#include "matchscore/match_score_file.h"
#include "matchscore/pair_iteration.h"
#include "matchscore/prior.h"
#include "matchscore/temp_files.h"
#include "matchscore/worklist.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: reverse_bench DATA.IN MAXVECLEN STDOUT\n";
    return 1;
  }
  if (!std::freopen(argv[3], "w", stdout)) return 1;
  const int maxveclen = std::atoi(argv[2]);

  StageClock c = startStage();
  VecStr spList;
  NodeRegistry nodes;
  PairTable blastScores, intxns;
  grabSequenceAndInteractionData(argv[1], spList, nodes, blastScores, intxns);
  VecStr idList;
  StrHash2Int id2idx;
  VecInt idx2sp;
  indexLoadedData(nodes, spList, blastScores, intxns, idList, id2idx, idx2sp);
  endStage("loading+indexing", c);

  c = startStage();
  std::vector<worklist> workList;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(spList, intxns, idx2sp, workList, numberTable, adjTables);
  WriteDynamicData(spList, idList, workList, numberTable, adjTables);
  std::vector<blastscore> blastscoreList;
  buildBlastscoreList(blastScores, idList, blastscoreList);
  endStage("worklist+temp+prior", c);

  c = startStage();
  PairTable matchScores;
  IterationSettings settings;
  settings.maxveclen = maxveclen;
  settings.threads = 2;
  settings.reverse = true;
  computeMatchScores(settings, spList, idList, workList, blastscoreList, matchScores);
  writeOutScores(matchScores, idList, "tmp_match-score.txt", 2);
  endStage("match scores", c);

  Str2Int result;
  c = startStage();
  doKpartiteMatchingStartWithStar_re(matchScores, idList, id2idx, idx2sp, spList, 0.1, 0.8, 5,
                                     result, false, "tmp_output_cluster.txt");
  std::fflush(stdout);
  endStage("reverse clustering (build)", c);

  c = startStage();
  doKpartiteMatchingStartWithStar_re(matchScores, idList, id2idx, idx2sp, spList, 0.1, 0.8, 5,
                                     result, true, "tmp_output_cluster_readstar.txt");
  std::fflush(stdout);
  endStage("reverse clustering (readstar)", c);

  std::cerr << "BENCH identifiers " << idList.size() << ", match scores "
            << matchScores.entries.size() << "\n";
  return 0;
}
