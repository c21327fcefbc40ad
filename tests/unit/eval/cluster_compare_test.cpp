/*
 * Compares two cluster lists read into one shared EvalNodes, so an identifier in either file gets
 * the same node number, and checks the counts of proteins and co-clustered pairs, precision,
 * recall and the adjusted Rand index. The first test traces its numbers by hand; the boundary
 * cases cover identical, all-singleton and all-joined lists and lists sharing no pair, where some
 * measures become NaN.
 */
#include "eval/cluster_compare.h"

#include <gtest/gtest.h>

#include <cmath>

#include "test_support.h"

namespace {

CompareStats compare(const std::string& here, const std::string& there) {
  EvalNodes nodes;
  ClusterList a, b;
  const std::string dir = scratchDir();
  readClusterList(writeFile(dir, "here.txt", here), nodes, a);
  readClusterList(writeFile(dir, "there.txt", there), nodes, b);
  CompareStats stats;
  // Both lists are read before the comparison, so nodes.ids.size() covers every protein of either
  // file.
  compareClusterLists(a, b, nodes.ids.size(), stats);
  return stats;
}

}  // namespace

TEST(ClusterCompare, PairsAndAdjustedRandIndexByHand) {
  // Over p1..p5 (p6, p7 here only, p8 there only): here {p1 p2 p3} {p4 p5}, 4 pairs; there
  // {p1 p2} {p3 p4 p5}, 4 pairs; both p1p2 and p4p5. p1 counts in its first cluster there.
  // ARI = (2 - 4 * 4 / 10) / (4 - 1.6) = 1 / 6.
  const CompareStats s = compare("p1 p2 p3\np4 p5\np6 p7\n", "p1 p2\np3 p4 p5\np8 p1\n");
  EXPECT_EQ(s.inBoth, 5);
  EXPECT_EQ(s.onlyHere, 2);
  EXPECT_EQ(s.onlyThere, 1);
  EXPECT_EQ(s.pairsHere, 4);
  EXPECT_EQ(s.pairsThere, 4);
  EXPECT_EQ(s.pairsBoth, 2);
  // Both pair sets hold 4 pairs and share 2, so precision and recall are each 2 / 4.
  EXPECT_DOUBLE_EQ(comparePrecision(s), 0.5);
  EXPECT_DOUBLE_EQ(compareRecall(s), 0.5);
  EXPECT_DOUBLE_EQ(compareF1(s), 0.5);
  EXPECT_NEAR(s.adjustedRand, 1.0 / 6.0, 1e-12);
}

TEST(ClusterCompare, BoundaryCases) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    const char* here;
    const char* there;
    double precision, recall, ari;
  } cases[] = {
      {"same clusters, lines and members reordered", "a b c\nd e\n", "e d\nc a b\n", 1, 1, 1},
      {"every protein alone in both", "a\nb\nc\n", "c\nb\na\n", nan, nan, 1},
      {"all in one cluster in both", "a b c\n", "c b a\n", 1, 1, 1},
      {"one protein in common", "a b\n", "a c\n", nan, nan, nan},
      {"nothing joined in both", "a b\nc d\n", "a c\nb d\n", 0, 0, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompareStats s = compare(c.here, c.there);
    // NaN never equals itself, so an expected NaN is checked with isnan rather than EXPECT_NEAR.
    const auto expectValue = [](double got, double want) {
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << got;
      else
        EXPECT_NEAR(got, want, 1e-12);
    };
    expectValue(comparePrecision(s), c.precision);
    expectValue(compareRecall(s), c.recall);
    expectValue(s.adjustedRand, c.ari);
  }
}
