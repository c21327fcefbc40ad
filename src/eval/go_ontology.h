// Reader of the Gene Ontology in the OBO format (1.2 and 1.4, gzip-compressed or not), and
// the relations the GO measures need: every term's ancestors over is_a and part_of, and the
// root of each aspect.
//
// Only [Term] stanzas are read, and of them id, name, namespace, alt_id, is_obsolete, is_a and
// "relationship: part_of"; other stanzas ([Typedef], [Instance]) and other tags are skipped.
#pragma once

#include <string>

#include "common/types.h"

// The three aspects in the order the reports give them.
enum GoAspect { kProcess = 0, kFunction = 1, kComponent = 2, kNoAspect = 3 };
constexpr int kAspectCount = 3;

// "BP", "MF", "CC" (the reports' names) and GAF's column 9 letters "P", "F", "C".
const char* aspectName(int aspect);

struct GoOntology {
  VecStr ids;          // term number to its primary id ("GO:0008150")
  VecStr names;        // term number to its name
  VecInt aspect;       // term number to its GoAspect (kNoAspect without a known namespace)
  VecBool obsolete;    // term number: is_obsolete
  VecBool root;        // a term of no is_a or part_of parent, not obsolete
  StrHash2Int number;  // primary and alternative ids to term number
  // ancestors[t]: the terms t reaches over is_a and part_of, t itself excluded, increasing.
  VecVecInt ancestors;
  int alternativeIds = 0;
};

// Reads `file` into `ontology` and works out every term's ancestors. Stops naming the file
// (and the line) when it cannot be read, holds no term, a term has no id or its id twice, a
// relation names a term the file does not define, or the relations form a cycle.
void readGoOntology(const std::string& file, GoOntology& ontology);

// The term number of `id` (an alternative id gives its primary term); -1 when unknown.
int goTermNumber(const GoOntology& ontology, const std::string& id);
