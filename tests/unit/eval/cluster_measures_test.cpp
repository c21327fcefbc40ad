#include "eval/cluster_measures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace {

// Species A (a1, a2 and a3, which only a similarity file names), B (b1) and D (d1, d2, never
// clustered below).
std::string threeSpecies() {
  const std::string dir = scratchDir();
  mkdir((dir + "/nets").c_str(), 0755);
  writeFile(dir + "/nets", "A.tab", "INTERACTOR_A INTERACTOR_B\na1 a2\n");
  writeFile(dir + "/nets", "B.tab", "INTERACTOR_A INTERACTOR_B CONF_VAL\nb1 b1 0.5\n");
  writeFile(dir + "/nets", "D.tab", "INTERACTOR_A INTERACTOR_B\nd1 d2\n");
  writeFile(dir + "/nets", "A-B.evals", "a3 b1 12\n");
  return writeFile(dir, "data.in", dir + "/nets - 4 D B A B");  // B twice: one species
}

const char* const kClusters = "a1 b1 x9\na2 a1\n\nx9 x8\nb1\n";

}  // namespace

TEST(ClusterMeasures, SizesSpeciesAndCoverageWithData) {
  EvalNodes nodes;
  DataLinks links;
  loadDataNodes(threeSpecies(), nodes, links);
  EXPECT_EQ(nodes.species, (VecStr{"A", "B", "D"}));
  EXPECT_EQ(nodes.dataNodes, 6);
  ClusterList list;
  readClusterList(writeFile(scratchDir(), "c.txt", kClusters), nodes, list);
  ClusterStats s;
  measureClusters(nodes, list, s);

  EXPECT_EQ(s.clusters, 4);
  EXPECT_EQ(s.memberships, 8);
  EXPECT_EQ(s.distinctNodes, 5);  // a1 b1 x9 a2 x8
  EXPECT_EQ(s.minSize, 1);
  EXPECT_EQ(s.maxSize, 3);
  EXPECT_DOUBLE_EQ(s.meanSize, 2.0);
  // Unknown identifiers hold no species: "x9 x8" holds none, "a1 b1 x9" two.
  ASSERT_EQ(s.sizes.size(), 3u);
  EXPECT_EQ(s.sizes[0].size, 1);
  EXPECT_EQ(s.sizes[0].bySpeciesHeld, (VecInt{0, 1, 0, 0}));
  EXPECT_EQ(s.sizes[1].size, 2);
  EXPECT_EQ(s.sizes[1].clusters, 2);
  EXPECT_EQ(s.sizes[1].bySpeciesHeld, (VecInt{1, 1, 0, 0}));
  EXPECT_EQ(s.sizes[2].bySpeciesHeld, (VecInt{0, 0, 1, 0}));
  EXPECT_EQ(s.bySpeciesHeld, (VecInt{1, 2, 1, 0}));
  EXPECT_EQ(s.withRepeatedSpecies, 1);  // "a2 a1"
  // a3 belongs to A through the similarity file; species D is in no cluster.
  EXPECT_EQ(s.speciesNodes, (VecInt{3, 1, 2}));
  EXPECT_EQ(s.speciesCovered, (VecInt{2, 1, 0}));
  EXPECT_EQ(s.unknownNodes, 2);
  EXPECT_EQ(s.unknownExamples, (VecStr{"x9 (line 1)", "x8 (line 4)"}));
  EXPECT_EQ(s.inSeveralClusters, 3);
  EXPECT_EQ(s.inSeveralExamples, (VecStr{"a1 (lines 1, 2)", "x9 (lines 1, 4)", "b1 (lines 1, 5)"}));
}

TEST(ClusterMeasures, WithoutDataSpeciesAreUnknownAndNothingIsForeign) {
  EvalNodes nodes;
  ClusterList list;
  readClusterList(writeFile(scratchDir(), "c.txt", kClusters), nodes, list);
  ClusterStats s;
  measureClusters(nodes, list, s);
  EXPECT_EQ(s.clusters, 4);
  EXPECT_EQ(s.sizes[1].clusters, 2);
  EXPECT_TRUE(s.sizes[1].bySpeciesHeld.empty());
  EXPECT_TRUE(s.bySpeciesHeld.empty());
  EXPECT_TRUE(s.speciesNodes.empty());
  EXPECT_EQ(s.withRepeatedSpecies, 0);
  EXPECT_EQ(s.unknownNodes, 0);
  EXPECT_EQ(s.inSeveralClusters, 3);
}

TEST(ClusterMeasures, EmptyFileHasNoSizes) {
  EvalNodes nodes;
  DataLinks links;
  loadDataNodes(threeSpecies(), nodes, links);
  ClusterList list;
  readClusterList(writeFile(scratchDir(), "c.txt", "\n\n"), nodes, list);
  ClusterStats s;
  measureClusters(nodes, list, s);
  EXPECT_EQ(s.clusters, 0);
  EXPECT_TRUE(s.sizes.empty());
  EXPECT_EQ(s.meanSize, 0.0);
  EXPECT_EQ(s.bySpeciesHeld, (VecInt{0, 0, 0, 0}));
  EXPECT_EQ(s.speciesCovered, (VecInt{0, 0, 0}));
}
