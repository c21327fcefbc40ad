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

#include "bench_args.h"
#include "bench_support.h"
#include "driver/run_stages.h"

int main(int argc, char** argv) {
  const BenchArgs args =
      parseBenchArgs(argc, argv, "usage: reverse_bench DATA.IN MAXVECLEN STDOUT\n", 3, 3);
  if (!std::freopen(args.positional[2].c_str(), "w", stdout)) return 1;
  const int maxveclen = args.integerAt(1, -1);

  RunState state;
  RunOptions& o = state.options;
  o.descFile = args.positional[0];
  o.maxveclen = maxveclen;
  o.threadCount = 2;
  o.reverse = true;

  StageClock c = startStage();
  loadData(state);
  indexData(state);
  endStage("loading+indexing", c);

  c = startStage();
  buildWork(state);
  normalizeSimilarities(state);
  endStage("worklist+temp+prior", c);

  c = startStage();
  computeScores(state);
  writeScores(state);
  endStage("match scores", c);

  c = startStage();
  o.outFile = "tmp_output_cluster.txt";
  clusterScores(state);
  std::fflush(stdout);
  endStage("reverse clustering (build)", c);

  c = startStage();
  o.readStar = true;
  o.outFile = "tmp_output_cluster_readstar.txt";
  clusterScores(state);
  std::fflush(stdout);
  endStage("reverse clustering (readstar)", c);

  std::cerr << "BENCH identifiers " << state.idList.size() << ", match scores "
            << state.matchScores.entries.size() << "\n";
  return 0;
}
