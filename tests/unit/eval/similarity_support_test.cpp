/*
 * Tests measureSimilaritySupport on the links fixture. It counts pairs of cluster members from two
 * different species, per species pair and overall, and how many of those pairs have a similarity
 * entry in the data. supportShare turns a count into a ratio.
 */
#include "eval/similarity_support.h"

#include <gtest/gtest.h>

#include <cmath>

#include "eval_links.h"

TEST(SimilaritySupport, PairsPerSpeciesPairOfTheFixture) {
  EvalNodes nodes;
  DataLinks links;
  loadDataNodes(evalLinksData(), nodes, links);
  ClusterList list;
  readClusterList(evalLinksFile("clusters.txt"), nodes, list);
  SimilaritySupport s;
  measureSimilaritySupport(nodes, list, links, s);

  struct Row {
    int species1, species2;
    long long pairs, withSimilarity;
  } expected[] = {{0, 1, 6, 3}, {0, 2, 2, 1}, {1, 2, 2, 0}};
  ASSERT_EQ(s.bySpeciesPair.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.bySpeciesPair[k].species1, expected[k].species1);
    EXPECT_EQ(s.bySpeciesPair[k].species2, expected[k].species2);
    EXPECT_EQ(s.bySpeciesPair[k].pairs, expected[k].pairs);
    EXPECT_EQ(s.bySpeciesPair[k].withSimilarity, expected[k].withSimilarity);
  }
  // The overall count adds up the rows: 6+2+2 = 10 pairs, 3+1+0 = 4 with similarity, so the share
  // is 4/10 = 0.4.
  EXPECT_EQ(s.all.pairs, 10);
  EXPECT_EQ(s.all.withSimilarity, 4);
  EXPECT_DOUBLE_EQ(supportShare(s.all), 0.4);
  // With zero pairs the share is NaN rather than 0.
  EXPECT_TRUE(std::isnan(supportShare(PairSupport{})));
}

TEST(SimilaritySupport, ProteinsOutsideTheDataAndOfOneSpeciesMakeNoPair) {
  EvalNodes nodes;
  DataLinks links;
  loadDataNodes(evalLinksData(), nodes, links);
  ClusterList list;
  // a1-a4 has a similarity entry but is of one species; x9 is not in the data.
  readClusterList(writeFile(scratchDir(), "c.txt", "a1 a4 x9\na5 c2 x9\n"), nodes, list);
  SimilaritySupport s;
  measureSimilaritySupport(nodes, list, links, s);
  // The first cluster gives no pair: a1 and a4 share a species and x9 is not in the data.
  EXPECT_EQ(s.all.pairs, 1);  // a5-c2
  EXPECT_EQ(s.all.withSimilarity, 1);
}
