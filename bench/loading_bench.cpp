// loading_bench DATA.IN: times full loading and indexing of one network family, the way the
// driver runs them. Standard output (the loaders' progress lines) is sent to /dev/null.
#include <cstdio>
#include <iostream>

#include "bench_support.h"
#include "common/pair_table.h"
#include "driver/node_index.h"
#include "input/data_description.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: loading_bench DATA.IN\n";
    return 1;
  }
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  VecStr spList;
  NodeRegistry nodes;
  PairTable blastScores, intxns;
  StageClock c = startStage();
  grabSequenceAndInteractionData(argv[1], spList, nodes, blastScores, intxns);
  endStage("loading", c);

  c = startStage();
  VecStr idList;
  StrHash2Int id2idx;
  VecInt idx2sp;
  indexLoadedData(nodes, spList, blastScores, intxns, idList, id2idx, idx2sp);
  endStage("indexing", c);
  std::cerr << "species " << spList.size() << ", identifiers " << idList.size()
            << ", similarity pairs " << blastScores.entries.size() << ", interactions "
            << intxns.entries.size() << "\n";
  return 0;
}
