/*
 * Runs a whole evaluation with a match-score file but no GO input and checks each cluster's
 * evidence: pairs across species, how many of them are linked, conserved edges, and mean and least
 * match scores. selectClusters then marks which clusters the exports keep for thresholds on linked
 * share and conserved edges, returning how many it kept. The death test checks that a score file
 * naming an unknown protein, or with a score that is no number, stops the run at its line.
 */
#include "eval/cluster_evidence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "eval_go.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

TEST(ClusterEvidence, LinksConservedEdgesAndMatchScoresPerCluster) {
  EvalOptions options = evalGoOptions();
  // With the GO ontology and annotations cleared, the match-score file is the only added evidence.
  options.goOntologyFile.clear();
  options.goAnnotationFiles.clear();
  // a1-b1 listed twice (the larger counts), a2-b3; the pair a3-b2 of cluster 3 is missing.
  options.pairScoresFile = writeFile(scratchDir(), "m.txt", "a1 b1 0.5\na2 b3 0.25\na4 b2 0.9\n");
  Evaluation r;
  evaluate(options, r);
  ASSERT_EQ(r.evidence.size(), 5u);
  const ClusterEvidence* e = r.evidence.data();
  EXPECT_EQ(e[0].crossPairs, 1);
  EXPECT_EQ(e[0].linkedPairs, 1);
  EXPECT_DOUBLE_EQ(e[0].meanLinkedScore, 1.0);  // 5 of the highest 5
  EXPECT_DOUBLE_EQ(e[1].meanLinkedScore, 0.6);  // 3 of 5
  EXPECT_DOUBLE_EQ(linkedShare(e[2]), 0.0);
  EXPECT_TRUE(std::isnan(e[2].meanLinkedScore));
  EXPECT_TRUE(std::isnan(linkedShare(e[3])));  // one protein: no pair
  EXPECT_EQ((VecInt{e[0].conservedEdges, e[1].conservedEdges, e[2].conservedEdges,
                    e[3].conservedEdges, e[4].conservedEdges}),
            (VecInt{1, 2, 1, 0, 0}));
  EXPECT_DOUBLE_EQ(e[0].meanMatch, 0.5);
  EXPECT_DOUBLE_EQ(e[0].leastMatch, 0.5);
  EXPECT_DOUBLE_EQ(e[1].meanMatch, 0.25);
  EXPECT_DOUBLE_EQ(e[2].meanMatch, 0.0);  // a pair the file does not list counts 0
  EXPECT_DOUBLE_EQ(e[2].leastMatch, 0.0);
  EXPECT_TRUE(std::isnan(e[3].meanMatch));

  // Which clusters the exports write.
  struct Case {
    double linked;
    int conserved;
    std::vector<bool> kept;
  } cases[] = {
      {-1.0, 0, {true, true, true, true, true}},
      {0.5, 0, {true, true, false, false, false}},  // no pair: no share to reach
      {0.0, 0, {true, true, true, false, false}},
      {-1.0, 2, {false, true, false, false, false}},
  };
  // A linked threshold of -1 keeps every cluster; otherwise the share must reach it, so cluster
  // 3's share 0 passes 0.0 while clusters 4 and 5 fail; conserved 2 keeps only cluster 2 with its
  // two edges.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.linked) + " " + std::to_string(c.conserved));
    // Each case works on a copy, since selectClusters sets kept in the vector it is given.
    std::vector<ClusterEvidence> evidence = r.evidence;
    const int kept = selectClusters(c.linked, c.conserved, evidence);
    std::vector<bool> got;
    for (const ClusterEvidence& x : evidence) got.push_back(x.kept);
    EXPECT_EQ(got, c.kept);
    EXPECT_EQ(kept, static_cast<int>(std::count(c.kept.begin(), c.kept.end(), true)));
  }
}

TEST(ClusterEvidenceDeathTest, RefusesAMatchScoreFileOfOtherProteins) {
  EvalOptions options = evalGoOptions();
  options.goOntologyFile.clear();
  options.goAnnotationFiles.clear();
  const std::string dir = scratchDir();
  options.pairScoresFile = writeFile(dir, "m.txt", "a1 b1 0.5\na1 z9 0.1\n");
  Evaluation r;
  EXPECT_EXIT(evaluate(options, r), ExitedWithCode(1),
              HasSubstr("m.txt: line 2: identifier 'z9' is not in the data (the match-score file "
                        "of another run?)\n"));
  options.pairScoresFile = writeFile(dir, "n.txt", "a1 b1 high\n");
  EXPECT_EXIT(evaluate(options, r), ExitedWithCode(1),
              HasSubstr("n.txt: line 1: expected two identifiers and a score\n"));
}
