// The nodes one evaluation knows: every identifier met in the data, the cluster file and the
// annotations, numbered in first-seen order, with the species of those the data holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/types.h"

// Species position of a node the data does not hold (or of every node without data).
constexpr int kNoSpecies = -1;

// How many identifiers a report lists as examples of a finding.
constexpr std::size_t kExampleCount = 5;

struct EvalNodes {
  VecStr ids;          // ids[k] is node k
  StrHash2Int number;  // identifier to node number
  VecStr species;      // distinct species of the data, sorted; empty without data
  VecInt speciesOf;    // species position of every node, kNoSpecies outside the data
  bool hasData = false;
  int dataNodes = 0;  // nodes 0 .. dataNodes - 1 are the data's
};

// The data's pairs that the measures without a truth set need, by node number.
struct DataLinks {
  std::vector<std::pair<int, int>>
      interactions;                          // every interaction once (both nodes of one species)
  std::vector<std::pair<int, int>> similar;  // pairs of different species with a similarity entry,
                                             // smaller number first, repeats possible
  std::vector<float> similarScores;          // the score of each of those, in the same order
};

// The node number of `id`, registered without a species when it is new.
int nodeNumber(EvalNodes& nodes, std::string_view id);

// Registers every identifier tandrel loads from the data description `descFile` (its
// similarity and network files, by the same rules) with its species, and fills `links`. Call
// it first, on an empty table. Stops naming the file and the line or record when the data is
// unusable.
void loadDataNodes(const std::string& descFile, EvalNodes& nodes, DataLinks& links);
