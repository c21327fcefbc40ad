// clustering_bench DATA.IN SCOREFILE [THREADS] [CLUSTERFILE]: times the default-mode
// clustering stages the way the driver runs them, on match scores read from SCOREFILE (as
// written by a full run): the common front, the top gamma-score search, then per center
// species its star building and its acceptance (cluster lines written as accepted), and
// finally writing the same clusters once more to a scratch file to isolate the file writing.
// Standard output (progress lines) is sent to /dev/null; the BENCH lines go to standard error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_support.h"
#include "clustering/driver_nore.h"
#include "clustering/front.h"
#include "clustering/gamma_search.h"
#include "clustering/star_build.h"
#include "common/pair_table.h"
#include "driver/run_stages.h"

int main(int argc, char** argv) {
  const BenchArgs args = parseBenchArgs(
      argc, argv, "usage: clustering_bench DATA.IN SCOREFILE [THREADS] [CLUSTERFILE]\n", 2, 4);
  const int threads = args.integerAt(2, 4);
  const std::string clusterFile = args.textAt(3, "bench_clusters.txt");
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  std::cerr.precision(4);

  RunState run;
  run.options.descFile = args.positional[0];
  run.options.scoreFile = args.positional[1];
  run.options.threadCount = threads;
  StageClock c = startStage();
  loadData(run);
  indexData(run);
  endStage("names and indexing", c);

  c = startStage();
  readScores(run);
  endStage("match-score file", c);
  const VecStr& spList = run.spList;
  const VecStr& idList = run.idList;
  const StrHash2Int& id2idx = run.id2idx;
  const VecInt& idx2sp = run.idx2sp;
  const PairTable& matchScores = run.matchScores;
  std::cerr << "species " << spList.size() << ", identifiers " << idList.size() << ", match scores "
            << matchScores.entries.size() << ", threads " << threads << "\n";

  c = startStage();
  ClusteringState state;
  start_clustering(idList, idx2sp, spList, clusterFile, false, state);
  endStage("front", c);

  c = startStage();
  std::vector<leaderboard> boards(spList.size() * (spList.size() - 1));
  FindTheTopGammaScore(threads, state.sp2idList, matchScores, spList, idx2sp, state.position,
                       boards);
  endStage("search", c);
  std::size_t answers = 0;
  for (const leaderboard& b : boards)
    for (const leaderlist& l : b.lists) answers += l.answers.size();
  std::cerr << "answers kept " << answers << "\n";

  int lines = 0;
  for (int at : state.spListOrder) {
    const std::string& species = spList[static_cast<std::size_t>(at)];
    c = startStage();
    std::vector<Star> stars;
    build_stars_nore(at, spList, idList, state.sp2idList, boards, state.nOther, state.ranks, stars);
    sort_stars(stars);
    endStage("star building " + species, c);
    c = startStage();
    lines += accept_stars_nore(stars, matchScores, id2idx, state.nOther, state.ranks, state.used,
                               state.clusterFile);
    endStage("acceptance " + species, c);
  }
  c = startStage();
  close_cluster_file(state.clusterFile);
  endStage("cluster file close", c);
  std::cerr << "clusters " << lines << "\n";

  // The same lines once more, written alone.
  std::FILE* in = std::fopen(clusterFile.c_str(), "r");
  std::vector<VecStr> clusters;
  if (in) {
    std::string line;
    VecStr ids;
    for (int ch = std::fgetc(in); ch != EOF; ch = std::fgetc(in)) {
      if (ch == ' ') {
        ids.push_back(line);
        line.clear();
      } else if (ch == '\n') {
        clusters.push_back(ids);
        ids.clear();
      } else {
        line += static_cast<char>(ch);
      }
    }
    std::fclose(in);
  }
  c = startStage();
  ClusterFile again;
  open_cluster_file(clusterFile + ".again", again);
  for (const VecStr& ids : clusters) write_cluster_line(again, ids);
  close_cluster_file(again);
  endStage("cluster file writing", c);
  std::remove((clusterFile + ".again").c_str());
  return 0;
}
