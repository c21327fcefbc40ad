/*
 * Tests measureTruth against the ABC data and kAbcTruth. Each cluster is scored once it reaches a
 * threshold of annotated nodes. For all clusters, and for those holding every species, it reports
 * annotated clusters, correct clusters, correct nodes, specificity and mean entropy. It also
 * reports predicted and true cross-species pairs, per-size counts, and the pair precision, recall
 * and F1 derived from them.
 */
#include "eval/truth_measures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "eval_world.h"

namespace {

// Expected counts and measures; a NaN spe means that specificity and mean entropy are both
// undefined.
struct Expected {
  int annotated, correct, cn;
  double spe, mne;
};

// Specificity and entropy are checked together, because both are undefined when no cluster is
// scored.
void expectScore(const TruthScore& got, const Expected& want) {
  EXPECT_EQ(got.annotatedClusters, want.annotated);
  EXPECT_EQ(got.correctClusters, want.correct);
  EXPECT_EQ(got.correctNodes, want.cn);
  if (std::isnan(want.spe)) {
    EXPECT_TRUE(std::isnan(specificityPercent(got)));
    EXPECT_TRUE(std::isnan(meanEntropy(got)));
  } else {
    EXPECT_NEAR(specificityPercent(got), want.spe, 1e-9);
    EXPECT_NEAR(meanEntropy(got), want.mne, 1e-6);
  }
}

// Treats a NaN expectation as a demand for NaN, since EXPECT_NEAR never matches NaN.
void expectNear(double got, double want) {
  if (std::isnan(want))
    EXPECT_TRUE(std::isnan(got));
  else
    EXPECT_NEAR(got, want, 1e-9);
}

}  // namespace

TEST(TruthMeasures, HandComputedCases) {
  const double none = NAN;
  // Normalized entropies of two groups holding 3/4 and 1/4, and 1/3 and 2/3, of the weight.
  const double h34 = -(0.75 * std::log(0.75) + 0.25 * std::log(0.25)) / std::log(2.0);
  const double h12 = -(std::log(1.0 / 3) / 3 + 2 * std::log(2.0 / 3) / 3) / std::log(2.0);
  // Each case gives the cluster text, the minimum number of annotated nodes for a cluster to be
  // scored, and the expected scores for all clusters and for clusters holding all three species.
  // It ends with the predicted and truly predicted pair counts. In the mixed case, 2 correct of 3
  // scored gives 200/3 percent, and the entropies 0, 1 and 0 average to 1/3.
  struct Case {
    const char* name;
    const char* clusters;
    int minAnnotated;
    Expected all, every;
    long long predicted, truePredicted;
  } cases[] = {
      // "a1 b1 c1" correct (H 0); "a2 b2 c2": G2 holds a2 and half of b2, G3 the other half
      // and c2, so no group is shared and H = 1; "a3 b4 b3" correct, b3 ignored; "b3" holds
      // no annotated node.
      {"mixed clusters",
       "a1 b1 c1\na2 b2 c2\na3 b4 b3\n\nb3\n",
       2,
       {3, 2, 5, 200.0 / 3, 1.0 / 3},
       {2, 1, 3, 50.0, 0.5},
       7,
       6},
      {"a larger threshold leaves out 'a3 b4 b3' but not the pairs",
       "a1 b1 c1\na2 b2 c2\na3 b4 b3\n\nb3\n",
       3,
       {2, 1, 3, 50.0, 0.5},
       {2, 1, 3, 50.0, 0.5},
       7,
       6},
      {"threshold 1 scores a single annotated node",
       "a1 b3\nb3\n",
       1,
       {1, 1, 1, 100.0, 0.0},
       {0, 0, 0, none, none},
       0,
       0},
      {"a node of two groups in a correct cluster",
       "a2 b2\n",
       2,
       {1, 1, 2, 100.0, h34},
       {0, 0, 0, none, none},
       1,
       1},
      {"a shared group of two-group nodes",
       "b2 c3 c2\n",
       2,
       {1, 1, 3, 100.0, h12},
       {0, 0, 0, none, none},
       2,
       2},
      {"an all-unannotated cluster is not scored",
       "b3\n",
       2,
       {0, 0, 0, none, none},
       {0, 0, 0, none, none},
       0,
       0},
      {"pairs of one species are no pairs",
       "a1 a3 b3\n",
       2,
       {1, 0, 0, 0.0, 1.0},
       {0, 0, 0, none, none},
       0,
       0},
      {"overlapping clusters count a pair and a node once",
       "a1 b1\nc1 b1 a1\n",
       2,
       {2, 2, 3, 100.0, 0.0},
       {1, 1, 3, 100.0, 0.0},
       3,
       3},
      {"identifiers outside the data are scored but have no pairs",
       "x1 x2\n",
       2,
       {1, 1, 2, 100.0, 0.0},
       {0, 0, 0, none, none},
       0,
       0},
  };
  const std::string desc = writeAbcData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvalNodes nodes;
    DataLinks links;
    // Each case reloads the data, the clusters and the truth, so no state carries over between
    // cases.
    loadDataNodes(desc, nodes, links);
    ClusterList list;
    readClusterList(writeFile(scratchDir(), "c.txt", c.clusters), nodes, list);
    Annotations truth;
    readAnnotations(writeFile(scratchDir(), "truth.txt", kAbcTruth), nodes, truth);
    TruthStats stats;
    measureTruth(nodes, list, truth, c.minAnnotated, stats);
    {
      SCOPED_TRACE("all clusters");
      expectScore(stats.all, c.all);
    }
    {
      SCOPED_TRACE("clusters holding every species");
      expectScore(stats.everySpecies, c.every);
    }
    EXPECT_EQ(stats.pairs.predicted, c.predicted);
    EXPECT_EQ(stats.pairs.truePredicted, c.truePredicted);
    // trueInData depends only on the data and the truth, so it is 8 in every case.
    EXPECT_EQ(stats.pairs.trueInData, 8);
  }
}

TEST(TruthMeasures, ScoresPerSizeAndAnnotatedNodes) {
  EvalNodes nodes;
  DataLinks links;
  loadDataNodes(writeAbcData(), nodes, links);
  ClusterList list;
  // A size-1 cluster, two of size 2 and two of size 3.
  readClusterList(writeFile(scratchDir(), "c.txt", "a1 b1 c1\na2 b2 c2\na3 b4\nb3\nc3 b3\n"), nodes,
                  list);
  Annotations truth;
  readAnnotations(writeFile(scratchDir(), "truth.txt", kAbcTruth), nodes, truth);
  TruthStats stats;
  measureTruth(nodes, list, truth, 2, stats);
  // bySize holds one entry per cluster size present, in ascending order.
  ASSERT_EQ(stats.bySize.size(), 3u);
  EXPECT_EQ(stats.bySize[0].size, 1);
  // "b3" holds no annotated node, so it is not scored.
  EXPECT_EQ(stats.bySize[0].annotated, 0);
  EXPECT_EQ(stats.bySize[1].size, 2);  // "a3 b4" correct; "c3 b3" holds one annotated node
  EXPECT_EQ(stats.bySize[1].annotated, 1);
  EXPECT_EQ(stats.bySize[1].correct, 1);
  EXPECT_EQ(stats.bySize[2].annotated, 2);
  EXPECT_EQ(stats.bySize[2].correct, 1);
  // a1, b1, c1, a2, b2, c2, a3, b4 and c3 are the annotated nodes found in clusters: 9.
  EXPECT_EQ(stats.annotatedInClusters, 9);
  EXPECT_EQ(truth.annotatedNodes, 11);
}

TEST(TruthMeasures, WithoutDataOnlyTheClusterScores) {
  EvalNodes nodes;
  // With no data loaded, no node has a known species.
  ClusterList list;
  readClusterList(writeFile(scratchDir(), "c.txt", "a1 b1 c1\na2 b2 c2\n"), nodes, list);
  Annotations truth;
  readAnnotations(writeFile(scratchDir(), "truth.txt", kAbcTruth), nodes, truth);
  TruthStats stats;
  measureTruth(nodes, list, truth, 2, stats);
  expectScore(stats.all, {2, 1, 3, 50.0, 0.5});
  // No species are known, so no cluster holds every species and no pair is formed.
  EXPECT_EQ(stats.everySpecies.annotatedClusters, 0);
  EXPECT_EQ(stats.pairs.predicted, 0);
  EXPECT_EQ(stats.pairs.trueInData, 0);
}

TEST(TruthMeasures, PairRatios) {
  const double none = NAN;
  struct Case {
    const char* name;
    PairScore pairs;
    double precision, recall, f1;
  } cases[] = {
      {"ordinary", {7, 6, 8}, 6.0 / 7, 0.75, 0.8},
      {"nothing right", {4, 0, 8}, 0.0, 0.0, 0.0},
      {"no predicted pair", {0, 0, 8}, none, 0.0, none},
      {"no true pair in the data", {3, 0, 0}, 0.0, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(pairPrecision(c.pairs), c.precision);
    expectNear(pairRecall(c.pairs), c.recall);
    expectNear(pairF1(c.pairs), c.f1);
  }
}
