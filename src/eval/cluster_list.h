// Reader of a cluster file: one cluster per line, identifiers separated by white space.
#pragma once

#include <string>

#include "common/types.h"
#include "eval/eval_nodes.h"

struct ClusterList {
  VecVecInt clusters;           // node numbers in file order, each at most once per cluster
  VecInt lines;                 // the file's line number of every cluster
  int repeatsInLine = 0;        // identifiers written again on their own line (dropped)
  VecStr repeatInLineExamples;  // the first few, as "<id> (line <n>)"
};

// Reads `file` into `list`, registering every identifier in `nodes`. Lines holding no
// identifier (empty or blank) are no clusters. Returns the number of clusters. Stops naming the
// file when it cannot be read, and the line too when it holds a control character (a binary
// or compressed file is no cluster file).
int readClusterList(const std::string& file, EvalNodes& nodes, ClusterList& list);

// The clusters of every node below `nodeCount`, each list increasing.
VecVecInt clustersOfNodes(const ClusterList& list, std::size_t nodeCount);

// The first cluster holding both nodes, from their increasing cluster lists; -1 when none.
int firstSharedCluster(const VecInt& a, const VecInt& b);

// Calls visit(x) for every value that both increasing ranges hold, in increasing order.
template <typename It, typename Visit>
void forEachShared(It a, It aEnd, It b, It bEnd, Visit visit) {
  while (a != aEnd && b != bEnd) {
    if (*a == *b) {
      visit(*a);
      ++a;
      ++b;
    } else if (*a < *b) {
      ++a;
    } else {
      ++b;
    }
  }
}
