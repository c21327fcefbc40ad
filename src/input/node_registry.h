// The identifiers met while loading, in first-seen order, and the species of each.
#pragma once

#include <string>

#include "common/types.h"

// idList[k] is the k-th identifier met (its load number k); id2sp[k] names its species.
// The driver later sorts the identifiers and gives each its dense index.
struct NodeRegistry {
  VecStr idList;
  VecStr id2sp;
  StrHash2Int id2num;
};

// Returns the load number of `id`, registering it for `species` when it is new. Stops the
// run, naming `file`, when the identifier already belongs to another species.
int registerNode(NodeRegistry& nodes, const std::string& id, const std::string& species,
                 const std::string& file);
