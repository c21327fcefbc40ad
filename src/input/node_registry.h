// The identifiers met while loading, in first-seen order, and the species of each.
#pragma once

#include <string>
#include <string_view>

#include "common/id_table.h"
#include "common/types.h"

// idList[k] is the k-th identifier met (its load number k); id2sp[k] names its species, and
// id2num finds the load number of an identifier.
// The driver later sorts the identifiers and gives each its dense index.
struct NodeRegistry {
  VecStr idList;
  VecStr id2sp;
  IdTable id2num;
};

// Returns the load number of `id`, registering it for `species` when it is new. Stops the
// run, naming `file`, when the identifier already belongs to another species.
int registerNode(NodeRegistry& nodes, std::string_view id, const std::string& species,
                 const std::string& file);

// Registers `id`, which must be new, for `species` and returns its load number.
int addNode(NodeRegistry& nodes, std::string_view id, const std::string& species);

// What a reader reports when it meets `id`, a node of species `known`, as one of `species`.
std::string speciesConflict(std::string_view id, const std::string& known,
                            const std::string& species);

// The position of every load number's identifier in ascending byte-wise order of the
// identifiers: the order the dense indices will have.
VecInt identifierRanks(const NodeRegistry& nodes);
