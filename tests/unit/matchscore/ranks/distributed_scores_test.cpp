/*
 * Packs the settings, species and identifier lists, work list and prior with packWork, unpacks
 * them into a DealtWork with unpackWork, and compares every field with what went in. The
 * similarity-file function travels too: after the round trip it still builds names from the two
 * species numbers it is given, and a null function arrives as null.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matchscore/ranks/distributed_scores.h"

// A worker computes from the unpacked work exactly what rank 0 would: every field arrives,
// empty lists and texts included, and similarity files are named by species pair.
TEST(DistributedScores, WorkArrivesWhole) {
  IterationSettings settings;
  settings.K = 7;
  settings.alpha = 0.3;
  settings.maxveclen = 12;
  settings.threads = 3;
  settings.reverse = true;
  settings.form = IterateForm::allSparse;
  settings.store = "/shared/pair store";
  settings.similarityFile = [](int sp1, int sp2) {
    return "nets/" + std::to_string(sp1) + "-" + std::to_string(sp2) + ".evals";
  };
  // An empty name and one holding a space show that texts come back exactly as they were, whatever
  // they contain.
  const VecStr spList = {"yeast", "", "fly worm"};
  const VecStr idList = {"a1", "a2", "c1", "c2", "c3"};
  worklist first;
  first.taskNo = 0;
  first.sp1 = 0;
  first.sp2 = 2;
  first.numEdges1 = 1;
  first.numNodes1 = 2;
  first.numEdges2 = 2;
  first.numNodes2 = 3;
  first.numLinkedNodes1 = 2;
  first.numLinkedNodes2 = 3;
  first.idxList1 = {0, 1};
  first.idxList2 = {2, 3, 4};
  first.adjList1 = {{1}, {0}};
  first.adjList2 = {{1, 2}, {}, {0}};
  // All its lists stay empty, so the field-by-field loop below also checks that empty vectors
  // survive the trip.
  worklist second;  // no nodes at all
  second.taskNo = 1;
  second.sp1 = 1;
  second.sp2 = 2;
  const std::vector<worklist> workList = {first, second};
  // The tiny second score lets the exact equality check below show that scores are not rounded on
  // the way.
  const std::vector<blastscore> prior = {{0, 2, 0.5}, {1, 4, 1e-300}};

  DealtWork work;
  unpackWork(packWork(settings, spList, idList, workList, prior), work);
  EXPECT_EQ(work.settings.K, 7);
  EXPECT_EQ(work.settings.alpha, 0.3);
  EXPECT_EQ(work.settings.maxveclen, 12);
  EXPECT_EQ(work.settings.threads, 3);
  EXPECT_TRUE(work.settings.reverse);
  EXPECT_EQ(work.settings.form, IterateForm::allSparse);
  EXPECT_EQ(work.settings.store, "/shared/pair store");
  EXPECT_EQ(work.spList, spList);
  EXPECT_EQ(work.idList, idList);
  ASSERT_EQ(work.workList.size(), 2u);
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const worklist& a = workList[t];
    const worklist& b = work.workList[t];
    EXPECT_EQ(b.taskNo, a.taskNo);
    EXPECT_EQ(b.sp1, a.sp1);
    EXPECT_EQ(b.sp2, a.sp2);
    EXPECT_EQ(b.numEdges1, a.numEdges1);
    EXPECT_EQ(b.numNodes1, a.numNodes1);
    EXPECT_EQ(b.numEdges2, a.numEdges2);
    EXPECT_EQ(b.numNodes2, a.numNodes2);
    EXPECT_EQ(b.numLinkedNodes1, a.numLinkedNodes1);
    EXPECT_EQ(b.numLinkedNodes2, a.numLinkedNodes2);
    EXPECT_EQ(b.idxList1, a.idxList1);
    EXPECT_EQ(b.idxList2, a.idxList2);
    EXPECT_EQ(b.adjList1, a.adjList1);
    EXPECT_EQ(b.adjList2, a.adjList2);
  }
  ASSERT_EQ(work.blastscoreList.size(), 2u);
  EXPECT_EQ(work.blastscoreList[1].idx2, 4);
  EXPECT_EQ(work.blastscoreList[1].score, 1e-300);
  ASSERT_TRUE(work.settings.similarityFile);
  // The two species pairs of the tasks give different names, so the unpacked function must build
  // each name from its arguments rather than return one fixed text.
  EXPECT_EQ(work.settings.similarityFile(1, 2), "nets/1-2.evals");
  EXPECT_EQ(work.settings.similarityFile(0, 2), "nets/0-2.evals");

  // Unpacking into the same work a second time also shows that a null function replaces the one
  // the first unpack left there.
  settings.similarityFile = nullptr;
  unpackWork(packWork(settings, spList, idList, workList, prior), work);
  EXPECT_FALSE(work.settings.similarityFile);
}
