// Reader of known groups (orthology or function): "node group" lines, tab or space separated,
// in one file or in every X.fo file of a folder. A node may be listed with several groups;
// a node never listed is unannotated.
#pragma once

#include <string>

#include "common/types.h"
#include "eval/eval_nodes.h"

struct Annotations {
  VecStr groupNames;  // group number to name, in first-seen order
  StrHash2Int groupNumber;
  VecVecInt groupsOf;  // per node number: its groups, increasing, each once; may be shorter
                       // than the node table (nodes past its end are unannotated)
  VecStr files;        // the files read, in reading order
  int annotatedNodes = 0;
};

// The groups of `node` (empty when it is unannotated).
const VecInt& groupsOfNode(const Annotations& truth, int node);

// Reads `path`: a folder is read file by file, every regular file whose name ends in ".fo" in
// name order; anything else is read as one file. Registers every listed node in `nodes`.
// Blank lines are skipped; a line repeated is one annotation. Stops naming the file (and the
// line) when it cannot be read, a line does not hold exactly a node and a group, or a folder
// holds no .fo file.
void readAnnotations(const std::string& path, EvalNodes& nodes, Annotations& truth);
