// The fixture tests/fixtures/eval_go, shared by the unit tests of the Gene Ontology measures, the
// cluster evidence and the names. Its figures, worked out by hand:
//
// Ontology: BP root GO:0008150 <- GO:0000001 "cell process" <- GO:0000002 "signalling" and
// GO:0000003 "growth" (alt_id GO:0000099) <- GO:0000004 "division" over part_of only;
// GO:0000005 obsolete; MF root GO:0003674 <- GO:0000010 "binding" <- GO:0000011 "kinase".
// Annotation lines (13): a1 GO:4; b1 GO:99 (alternative id of GO:3); a2 GO:2 and GO:10; b2 GO:2
// by IEA (left out) and GO:11; a3 NOT GO:2 (left out) and obsolete GO:5; b3 GO:777 (absent from
// the ontology) and GO:2 by TAS; a4 GO:11 by IPI (left out); b4 the BP root only; x9 is no
// protein of the data. Used: 7.
// Carried terms (roots left out): a1 {1 3 4}, b1 {1 3}, a2 {1 2} and MF {10}, b3 {1 2}, b2 MF
// {10 11}: BP annotated 4, MF 2. With --go-max-share 0.9, GO:1 (4 of 4 > 3.6) and GO:10
// (2 of 2 > 1.8) are too general: counted a1 {3 4}, b1 {3}, a2 {2}, b3 {2}, b2 MF {11}; a3, a4
// and b4 have no counted term. Information content -ln(carriers / 4): GO:3 and GO:2 ln 2,
// GO:4 ln 4.
// Clusters: 1 {a1 b1}, 2 {a2 b3}, 3 {a3 b2}, 4 {a4}, 5 {b4}. Scored (BP and all): 1 and 2,
// both consistent; Jaccard 1/2 and 1, coherence 3/4; Resnik best-match average ln 2 for both
// pairs. Best terms: 1 GO:3 (2 of 2), 2 GO:2 (2 of 2), each p = C(2,2) C(2,0) / C(4,2) = 1/6;
// 3 GO:11 (1 of 1, N = K = 1) p = 1; Benjamini-Hochberg q = 1/4, 1/4, 1.
// Similarity A-B: a1-b1 5 (the highest), a2-b3 3, a4-b2 1. Conserved edges (A a1-a2 a2-a3 a3-a4,
// B b1-b3 b3-b2 b2-b4): 1-2 and 2-3; per cluster 1, 2, 1, 0, 0.
#pragma once

#include <string>

#include "eval/evaluation.h"
#include "test_support.h"

// A file of the fixture folder.
inline std::string evalGoFile(const std::string& name) {
  return std::string(TANDREL_FIXTURES) + "/eval_go/" + name;
}

// Options that read the fixture's data, clusters and GO files, with the general-term share
// that keeps the fixture's specific terms and no shuffle.
inline EvalOptions evalGoOptions() {
  EvalOptions options;
  options.dataFile = writeFile(scratchDir(), "data.in", evalGoFile("nets") + " - 2 A B\n");
  options.clusterFile = evalGoFile("clusters.txt");
  options.goAnnotationFiles = {evalGoFile("ann.gaf")};
  options.goOntologyFile = evalGoFile("go.obo");
  options.goMaxShare = 0.9;
  options.goShuffles = 0;
  return options;
}
