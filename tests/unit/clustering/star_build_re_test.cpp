#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clustering/star_build_re.h"
#include "reverse_world.h"

namespace {

using testing::ElementsAre;

// Species A, B, C (spList order). Identifiers are chosen so that the species interleave in
// identifier order: the scan must not rely on a species' nodes being contiguous.
struct BuildWorld {
  VecStr spList = {"A", "B", "C"};
  ReverseWorld w{{"a1", "d", "a3", "b1", "b2", "aa", "c1", "c2"}};
  std::vector<VecInt> spNodes;
  VecInt idx2sp, position;
  ReverseCandidates rc;
  BuildWorld() {
    // A: a1 a3 d, B: b1 b2, C: aa c1 c2 (each ascending in identifier order).
    spNodes = {{w.at("a1"), w.at("a3"), w.at("d")},
               {w.at("b1"), w.at("b2")},
               {w.at("aa"), w.at("c1"), w.at("c2")}};
    rc.assign(w.idList.size(), ReverseCandidateList{});
    idx2sp.assign(w.idList.size(), 0);
    position.assign(w.idList.size(), 0);
    for (std::size_t k = 0; k < spNodes.size(); ++k)
      for (std::size_t j = 0; j < spNodes[k].size(); ++j) {
        idx2sp[static_cast<std::size_t>(spNodes[k][j])] = static_cast<int>(k);
        position[static_cast<std::size_t>(spNodes[k][j])] = static_cast<int>(j);
      }
  }
  // With a null `out`, no scan lines are made.
  Star build(const std::string& center, std::string* out) {
    const int c = w.at(center);
    const int sp = idx2sp[static_cast<std::size_t>(c)];
    return build_star_re(c, sp, spList, spNodes, position, w.idList, w.scores,
                         incoming_scores(w.scores, idx2sp, sp), 2, w.ranks, rc, out);
  }
  VecStr centersOf(const std::string& id) const {
    VecStr out;
    for (const ReverseCandidate& e : rc[static_cast<std::size_t>(w.at(id))])
      out.push_back(e.center == kNoNode ? "-"
                                        : w.idList[static_cast<std::size_t>(e.center)] + "=" +
                                              std::to_string(e.score).substr(0, 4));
    return out;
  }
};

TEST(BuildStarRe, OneOrientationEqualScoresAndGap) {
  BuildWorld bw;
  ReverseWorld& w = bw.w;
  // Towards A (earlier than B) scores are keyed (A node, b1); towards C keyed (b1, C node).
  w.score("a1", "b1", 0.5);
  w.score("d", "b1", 0.5);   // equal to a1's: a1 comes first in A's list and keeps slot 0
  w.score("b1", "a3", 0.9);  // the other orientation: counts 0.0 in this scan
  w.score("b1", "aa", 1.0);
  w.score("b1", "c1", 0.5);
  w.score("b1", "c2", 0.04);  // < 0.1 x 0.5: the gap ends the branch here
  w.score("c1", "b1", 0.8);   // other orientation again, ignored
  w.score("b1", "b2", 0.7);   // same species: never scanned
  w.finish();
  std::string out;
  Star s;
  EXPECT_EQ(captureStderr([&] { s = bw.build("b1", &out); }),
            "Candidate gap threshold met at candidate 2 sp:1\n");
  EXPECT_EQ(out,
            "b1 a1 0.5\nb1 a3 0\nb1 d 0.5\n"
            "b1 aa 1\nb1 c1 0.5\nb1 c2 0.04\n");
  EXPECT_EQ(s.center, "b1");
  EXPECT_DOUBLE_EQ(s.weight, (0.5 + 1.0) / 2);
  VecStr expectLeaves(20);
  expectLeaves[0] = "a1";
  expectLeaves[1] = "d";
  expectLeaves[10] = "aa";
  expectLeaves[11] = "c1";
  EXPECT_EQ(s.leaves, expectLeaves);
  EXPECT_EQ(w.ranks[w.at("a1")], 0);
  EXPECT_EQ(w.ranks[w.at("d")], 1);
  EXPECT_EQ(w.ranks[w.at("aa")], 0);
  EXPECT_EQ(w.ranks[w.at("c1")], 1);
  EXPECT_EQ(w.ranks[w.at("a3")], 10);
  EXPECT_EQ(w.ranks[w.at("c2")], 10);
  EXPECT_EQ(bw.centersOf("c1")[0], "b1=0.50");
  EXPECT_EQ(bw.centersOf("c1")[1], "-");
  EXPECT_EQ(bw.centersOf("c2")[0], "-");
}

TEST(BuildStarRe, EmptyBranchRanksAndReverseCandidatesAcrossStars) {
  BuildWorld bw;
  ReverseWorld& w = bw.w;
  // Centers of C (the last species) see both other species first in the key.
  w.score("a1", "c1", 0.3);
  w.score("a1", "c2", 0.6);
  w.score("a3", "c1", 0.2);  // 0.2 is not below 0.1 x 0.3: no gap
  w.finish();
  std::string out;
  Star s1, s2;
  EXPECT_EQ(captureStderr([&] {
              s1 = bw.build("c1", &out);
              s2 = bw.build("c2", &out);
            }),
            "");  // short branches, no gap
  // No positive score towards B: branch 1 empty, adding 0.0 to the weight.
  EXPECT_DOUBLE_EQ(s1.weight, 0.3 / 2);
  EXPECT_DOUBLE_EQ(s2.weight, 0.6 / 2);
  EXPECT_EQ(s1.leaves[0], "a1");
  EXPECT_EQ(s1.leaves[1], "a3");
  EXPECT_EQ(s1.leaves[10], "");
  // a1 is candidate at slot 0 of both stars, a3 at slot 1; the better center comes first.
  EXPECT_EQ(w.ranks[w.at("a1")], 0);
  EXPECT_EQ(w.ranks[w.at("a3")], 1);
  EXPECT_THAT(bw.centersOf("a1"),
              testing::ElementsAre("c2=0.60", "c1=0.30", "-", "-", "-", "-", "-", "-", "-", "-"));
}

TEST(BuildStarRe, TenBestByShiftingInsertion) {
  // Twelve partners met in ascending score order: each new one goes to the front, the two
  // weakest fall off, and no ratio between neighbours is a gap.
  VecStr ids = {"c"};
  for (int j = 0; j < 12; ++j)
    ids.push_back("o" + std::string(j < 10 ? "0" : "") + std::to_string(j));
  ReverseWorld w(ids);
  for (int j = 0; j < 12; ++j) w.score("c", ids[static_cast<std::size_t>(j + 1)], 0.1 * (j + 1));
  w.finish();
  std::vector<VecInt> spNodes(2);
  spNodes[0] = {w.at("c")};
  for (int j = 0; j < 12; ++j) spNodes[1].push_back(w.at(ids[static_cast<std::size_t>(j + 1)]));
  VecInt idx2sp(w.idList.size(), 1);
  idx2sp[static_cast<std::size_t>(w.at("c"))] = 0;
  VecInt position(w.idList.size());
  for (std::size_t j = 0; j < spNodes[1].size(); ++j)
    position[static_cast<std::size_t>(spNodes[1][j])] = static_cast<int>(j);
  ReverseCandidates rc(w.idList.size());
  std::string out;
  const Star s = build_star_re(w.at("c"), 0, {"P", "Q"}, spNodes, position, w.idList, w.scores,
                               incoming_scores(w.scores, idx2sp, 0), 1, w.ranks, rc, &out);
  EXPECT_THAT(s.leaves,
              ElementsAre("o11", "o10", "o09", "o08", "o07", "o06", "o05", "o04", "o03", "o02"));
  EXPECT_DOUBLE_EQ(s.weight, 1.2);
  EXPECT_EQ(w.ranks[w.at("o02")], 9);
  EXPECT_EQ(w.ranks[w.at("o01")], 10);
}

TEST(BuildStarRe, WithoutScanLinesTheSameStarsRanksAndCandidates) {
  // Scores of every kind the scan meets: both orientations, the same species, zero, negative,
  // ties and gaps. Built with and without the scan lines, every center in turn, the two worlds
  // must agree at every step: the lines are the only difference.
  const double values[] = {0.5, 0.0, -0.25, 0.5, 1.0, 0.04, 0.7, 0.5, 2.0, 0.001};
  BuildWorld withLines, without;
  int v = 0;
  for (const std::string& a : withLines.w.idList)
    for (const std::string& b : withLines.w.idList) {
      if (a == b || (v++ % 3) == 0) continue;
      const double value = values[static_cast<std::size_t>(v) % 10];
      withLines.w.score(a, b, value);
      without.w.score(a, b, value);
    }
  withLines.w.finish();
  without.w.finish();
  for (const std::string& center : withLines.w.idList) {
    SCOPED_TRACE(center);
    std::string out;
    Star a, b;
    const std::string errWith = captureStderr([&] { a = withLines.build(center, &out); });
    const std::string errWithout = captureStderr([&] { b = without.build(center, nullptr); });
    const std::size_t sp = static_cast<std::size_t>(
        withLines.idx2sp[static_cast<std::size_t>(withLines.w.at(center))]);
    // One line per node of the other species.
    EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')),
              withLines.w.idList.size() - withLines.spNodes[sp].size());
    EXPECT_EQ(errWith, errWithout);
    EXPECT_EQ(a.center, b.center);
    EXPECT_EQ(a.weight, b.weight);
    EXPECT_EQ(a.leaves, b.leaves);
    EXPECT_EQ(withLines.w.ranks, without.w.ranks);
    for (const std::string& id : withLines.w.idList)
      EXPECT_EQ(withLines.centersOf(id), without.centersOf(id)) << id;
  }
}

TEST(ReverseCandidates, ShiftingInsertion) {
  ReverseCandidateList list;
  insert_reverse_candidate(list, 1, 0.0);  // nothing is strictly below 0.0
  EXPECT_EQ(list[0].center, kNoNode);
  insert_reverse_candidate(list, 1, 0.5);
  insert_reverse_candidate(list, 2, 0.7);  // better: in front
  insert_reverse_candidate(list, 3, 0.5);  // equal to 1's: behind it
  ASSERT_EQ(list[0].center, 2);
  EXPECT_EQ(list[1].center, 1);
  EXPECT_EQ(list[2].center, 3);
  EXPECT_EQ(list[3].center, kNoNode);
  for (int c = 10; c < 17; ++c) insert_reverse_candidate(list, c, 0.9);  // 10 .. 16, 2, 1, 3
  EXPECT_EQ(list[6].center, 16);
  EXPECT_EQ(list[9].center, 3);
  insert_reverse_candidate(list, 20, 0.1);  // below every entry: unchanged
  EXPECT_EQ(list[9].center, 3);
  insert_reverse_candidate(list, 21, 0.6);  // lands before 1; the last entry (3) drops off
  const CenterLists flat = flatten_reverse_candidates(ReverseCandidates{list});
  EXPECT_THAT(flat[0], ElementsAre(10, 11, 12, 13, 14, 15, 16, 2, 21, 1));
}

TEST(ReverseCandidates, RebuildFromLoadedStarsUsesBothOrientations) {
  ReverseWorld w({"a", "b", "c", "x", "y"});
  w.score("x", "a", 0.4);  // leaf first: getScore finds it either way
  w.score("b", "x", 0.6);
  w.score("b", "y", 0.2);
  w.finish();
  const std::vector<Star> stars = {makeStar("a", 2, {{"x"}, {"y"}}), makeStar("b", 2, {{"x", "y"}}),
                                   makeStar("c", 2, {{"x"}})};  // scores 0.0: passed over
  ReverseCandidates rc(w.idList.size());
  rebuild_reverse_candidates(stars, 2, w.scores, w.id2idx, rc);
  const ReverseCandidateList& x = rc[static_cast<std::size_t>(w.at("x"))];
  EXPECT_EQ(x[0].center, w.at("b"));
  EXPECT_EQ(x[0].score, 0.6);
  EXPECT_EQ(x[1].center, w.at("a"));
  EXPECT_EQ(x[2].center, kNoNode);
  const ReverseCandidateList& y = rc[static_cast<std::size_t>(w.at("y"))];
  EXPECT_EQ(y[0].center, w.at("b"));
  EXPECT_EQ(y[1].center, kNoNode);
}

}  // namespace
