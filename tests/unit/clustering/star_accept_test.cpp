/*
 * Checks the non-reverse path: pair lookup, the acceptance of a single star, and the pass that
 * writes accepted stars as cluster lines. World maps each identifier in kIds to its position and
 * holds a score table, used flags and ranks that each case adjusts. Stars come from makeStar and
 * are handed to this_star_is_ok or accept_stars_nore. Results are compared as identifier lists or
 * as the text of the written cluster file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "clustering/driver_nore.h"
#include "clustering/star_accept.h"
#include "test_support.h"

namespace {

// Identifiers by name; dense indices follow name order.
const VecStr kIds = {"A", "A2", "B", "C", "D", "E", "X", "Y", "Z", "ctr"};

// kIds is already in byte order, since uppercase sorts before lowercase, so its positions match
// the dense indices the rest of the code expects.
struct World {
  StrHash2Int id2idx;
  PairTable scores;
  // All nodes start unused and at rank 0, so any leaf in slot 0 meets the rank rule unless a case
  // changes it.
  VecBool used = VecBool(kIds.size(), false);
  VecInt ranks = VecInt(kIds.size(), 0);
  World(const std::vector<std::tuple<const char*, const char*, double>>& pairs) {
    for (std::size_t i = 0; i < kIds.size(); ++i) id2idx[kIds[i]] = static_cast<int>(i);
    // Each pair is stored only in the orientation given; finalizePairs must run before any lookup.
    for (const auto& [a, b, v] : pairs) addPair(scores, id2idx.at(a), id2idx.at(b), v);
    finalizePairs(scores, static_cast<int>(kIds.size()));
  }
  int at(const std::string& id) const { return id2idx.at(id); }
};

}  // namespace

TEST(GetScore, EitherOrientationLargerValueElseZero) {
  World w({{"A", "B", 0.4}, {"C", "B", 0.3}, {"D", "E", 0.2}, {"E", "D", 0.6}});
  EXPECT_EQ(getScore(w.at("A"), w.at("B"), w.scores), 0.4);
  EXPECT_EQ(getScore(w.at("B"), w.at("A"), w.scores), 0.4);
  // Only (C, B) is stored, yet the lookup with the order reversed still finds 0.3.
  EXPECT_EQ(getScore(w.at("B"), w.at("C"), w.scores), 0.3);  // stored as (C, B) only
  EXPECT_EQ(getScore(w.at("D"), w.at("E"), w.scores), 0.6);  // both stored: the larger
  EXPECT_EQ(getScore(w.at("E"), w.at("D"), w.scores), 0.6);
  EXPECT_EQ(getScore(w.at("A"), w.at("C"), w.scores), 0.0);
}

TEST(ThisStarIsOk, Cases) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, const char*, double>> scores;
    int nOther;
    std::vector<VecStr> branches;
    // Ranks left out of the map stay 0, so in the single-branch case Y at slot 1 fails the rank
    // rule and X at slot 0 passes.
    std::map<std::string, int> ranks;  // others 0
    VecStr used;
    VecStr expected;
  } cases[] = {
      {"no branch filled", {}, 2, {{}, {}}, {}, {}, {}},
      {"single branch: rank must equal the slot",
       {},
       2,
       {{}, {"X", "Y", "Z"}},
       {{"Z", 2}},
       {},
       {"X", "Z", "ctr"}},
      {"single branch: all candidates used", {}, 2, {{"X", "Y"}}, {{"Y", 1}}, {"X", "Y"}, {}},
      {"single branch: the last filled one counts", {}, 3, {{}, {}, {"X"}}, {}, {}, {"X", "ctr"}},
      {"two branches without scores: best link 0.0", {}, 2, {{"A"}, {"B"}}, {}, {}, {}},
      {"two branches, one all used: no link", {{"A", "B", 0.9}}, 2, {{"A"}, {"B"}}, {}, {"B"}, {}},
      {"gap cut after 0.5 and dropped unlinked candidate",
       {{"A", "B", 0.9}, {"A", "C", 0.5}, {"B", "C", 0.04}, {"A", "D", 0.03}},
       3,
       {{"A"}, {"B"}, {"C", "D"}},
       {{"D", 1}},
       {},
       {"A", "B", "C", "ctr"}},
      {"a link equal to a tenth of its predecessor stays",
       {{"A", "B", 1.0}, {"A", "C", 0.1}, {"B", "C", 0.1}},
       3,
       {{"A"}, {"B"}, {"C"}},
       {},
       {},
       {"A", "B", "C", "ctr"}},
      {"a mean equal to the threshold is dropped",
       {{"A", "B", 1.0}, {"C", "D", 0.1}},
       4,
       {{"A"}, {"B"}, {"C"}, {"D"}},
       {},
       {},
       {"A", "B", "ctr"}},
      {"same-branch candidates are never linked",
       {{"A", "A2", 1.0}, {"A", "B", 0.5}, {"A2", "B", 0.01}},
       2,
       {{"A", "A2"}, {"B"}},
       {{"A2", 1}},
       {},
       {"A", "B", "ctr"}},
      {"rank below the slot or used: no link",
       {{"A", "B", 0.5}, {"X", "B", 0.5}, {"Y", "B", 0.5}},
       2,
       {{"A", "X", "Y"}, {"B"}},
       {{"X", 0}, {"Y", 2}},
       {"Y"},
       {"A", "B", "ctr"}},
      {"rank above the slot still links",
       {{"A", "B", 0.5}, {"X", "B", 0.5}},
       2,
       {{"A", "X"}, {"B"}},
       {{"X", 4}},
       {},
       {"A", "X", "B", "ctr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w(c.scores);
    // Ranks and used flags are applied after World is built and before the star is judged.
    for (const auto& [id, r] : c.ranks) w.ranks[static_cast<std::size_t>(w.at(id))] = r;
    for (const auto& id : c.used) w.used[static_cast<std::size_t>(w.at(id))] = true;
    const Star s = makeStar("ctr", c.nOther, c.branches);
    EXPECT_EQ(this_star_is_ok(s, w.used, w.ranks, w.scores, w.id2idx, c.nOther), c.expected);
  }
}

// Weights are listed in descending order. The pass stops at a star whose weight is below a tenth
// of the previous one. For example, 0.04 < 0.1 × 0.5 stops it, but 0.05 is not below 0.05.
TEST(AcceptStarsNore, WeightStopSkippedStarsAndLines) {
  struct Case {
    const char* name;
    std::vector<double> weights;
    VecStr usedCenters;
    const char* expected;
  } cases[] = {
      {"stop at 0.04 after 0.5", {1.0, 0.5, 0.04, 0.03}, {}, "A ctr \nB X \n"},
      {"a skipped star still counts as previous", {1.0, 0.5, 0.04}, {"X"}, "A ctr \n"},
      {"a weight of exactly a tenth is examined", {1.0, 0.5, 0.05}, {}, "A ctr \nB X \nC Y \n"},
      {"the first star is compared with itself", {0.0, 0.0}, {}, "A ctr \nB X \n"},
  };
  // Star i has center centers[i] and the single leaf leaves[i]. With nOther 1, each accepted star
  // writes one line of the form "leaf center ".
  const VecStr centers = {"ctr", "X", "Y", "Z"};
  const VecStr leaves = {"A", "B", "C", "D"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w({});
    std::vector<Star> stars;
    for (std::size_t i = 0; i < c.weights.size(); ++i)
      stars.push_back(makeStar(centers[i], 1, {{leaves[i]}}, c.weights[i]));
    // A used center makes its star skipped, but its weight still becomes the previous weight for
    // the stop test.
    for (const auto& id : c.usedCenters) w.used[static_cast<std::size_t>(w.at(id))] = true;
    const std::string path = scratchDir() + "/clusters.txt";
    ClusterFile out;
    open_cluster_file(path, out);
    accept_stars_nore(stars, w.scores, w.id2idx, 1, w.ranks, w.used, out);
    close_cluster_file(out);
    EXPECT_EQ(readFile(path), c.expected);
  }
}

TEST(AcceptStarsNore, RejectedStarWritesNothingAndNoIdentifierTwice) {
  World w({{"A", "B", 0.5}});
  // D sits at slot 0 of star X with rank 1, so the rank rule rejects X and it writes no line.
  w.ranks[static_cast<std::size_t>(w.at("D"))] = 1;  // D stands better elsewhere: rejected
  std::vector<Star> stars = {
      makeStar("X", 1, {{"D"}}, 1.0),
      makeStar("ctr", 2, {{"A"}, {"B"}}, 1.0),
      // From a stale star file: C listed in two branches; both places are accepted.
      makeStar("Y", 2, {{"C", "E"}, {"C", "D"}}, 1.0),
  };
  // The call below uses nOther 2, so star X is padded to twenty leaf slots to hold two branches.
  stars[0].leaves.resize(20);
  w.ranks[static_cast<std::size_t>(w.at("E"))] = 1;
  // This table replaces the World's scores for the call, adding the C–D, C–E and D–E links that
  // star Y needs.
  PairTable scores;
  addPair(scores, w.at("A"), w.at("B"), 0.5);
  addPair(scores, w.at("C"), w.at("D"), 0.9);
  addPair(scores, w.at("C"), w.at("E"), 0.9);
  addPair(scores, w.at("D"), w.at("E"), 0.5);
  finalizePairs(scores, static_cast<int>(kIds.size()));
  const std::string path = scratchDir() + "/clusters.txt";
  ClusterFile out;
  open_cluster_file(path, out);
  // Only ctr and Y are accepted, so 2 is expected. C appears once on Y's line even though it is
  // listed in both of Y's branches.
  EXPECT_EQ(accept_stars_nore(stars, scores, w.id2idx, 2, w.ranks, w.used, out), 2);
  close_cluster_file(out);
  EXPECT_EQ(readFile(path), "A B ctr \nC E D Y \n");
}
