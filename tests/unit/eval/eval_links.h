// The fixture tests/fixtures/eval_links, shared by the unit tests of the measures that need no
// truth set and by end-to-end cases. Its figures, worked out by hand:
//
// Clusters (lines 1, 2, 4, 5; line 3 is blank): 1 {a1 b1 c1}, 2 {a2 b2 c2}, 3 {a3 b3},
// 4 {a4 b4 a1 b1}: a1 and b1 lie in clusters 1 and 4.
// Interactions: A a1-a2 a2-a3 a3-a5 a4-a1 a2-a2; B b1-b2 b2-b3 b3-b4 b4-b4; C c1-c2 (written
// twice, once each way). a5 is in no cluster, so a3-a5 joins no clusters.
// Alignment-graph edges (clusters; species; interactions along it):
//   1-2 A B C 3 (a1-a2 b1-b2 c1-c2)   2-3 A B 2    2-4 A B 2 (a1-a2 b1-b2 through cluster 4)
//   4-4 A B 2 (a4-a1 b4-b4)          1-4 A 1      2-2 A 1      3-4 B 1
// so 7 edges, 4 conserved; interactions between clustered proteins A 4, B 4, C 1, of which on
// a conserved edge A 3 (not a2-a2), B 3 (not b3-b4), C 1; conserved edges supported: A 4, B 4,
// C 1.
// Pairs of different species sharing a cluster: A-B a1b1 a2b2 a3b3 a4b4 a4b1 a1b4 (a1b1 in
// two clusters counts once) = 6, A-C a1c1 a2c2 = 2, B-C b1c1 b2c2 = 2. Similarity files list
// a1b1 (twice) a4b1 a2b2 a3b2 and a1c1 a5c2 (and a1-a4, one species): with similarity A-B 3,
// A-C 1, B-C 0, all 4 of 10.
#pragma once

#include <string>

#include "test_support.h"

// The description of the fixture's data, naming its nets folder by its full path.
inline std::string evalLinksData() {
  return writeFile(scratchDir(), "data.in",
                   std::string(TANDREL_FIXTURES) + "/eval_links/nets - 3 A B C\n");
}

// A file of the fixture folder.
inline std::string evalLinksFile(const std::string& name) {
  return std::string(TANDREL_FIXTURES) + "/eval_links/" + name;
}
