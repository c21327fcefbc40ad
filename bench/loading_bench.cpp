// loading_bench DATA.IN: times full loading and indexing of one network family, the way the
// driver runs them. Standard output (the loaders' progress lines) is sent to /dev/null.
#include <cstdio>
#include <iostream>

#include "bench_support.h"
#include "driver/run_stages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: loading_bench DATA.IN\n";
    return 1;
  }
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  RunState state;
  state.options.descFile = argv[1];
  StageClock c = startStage();
  loadData(state);
  endStage("loading", c);

  c = startStage();
  indexData(state);
  endStage("indexing", c);
  std::cerr << "species " << state.spList.size() << ", identifiers " << state.idList.size()
            << ", similarity pairs " << state.blastScores.entries.size() << ", interactions "
            << state.intxns.entries.size() << "\n";
  return 0;
}
