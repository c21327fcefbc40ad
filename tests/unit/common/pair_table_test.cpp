#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "test_support.h"

TEST(PairTable, KeyOrderLastArrivalWinsAndRows) {
  PairTable t;
  addPair(t, 2, 0, 1.0);
  addPair(t, 0, 1, 2.0);
  addPair(t, 0, 2, 3.0);  // (2, 0) and (0, 2) meet once oriented
  addPair(t, 1, 1, 4.0);
  addPair(t, 0, 1, 5.0);  // replaces the earlier (0, 1)
  orientSmallerFirst(t);
  finalizePairs(t, 3);
  ASSERT_EQ(t.entries.size(), 3u);
  EXPECT_EQ(t.entries[0].first, 0);
  EXPECT_EQ(t.entries[0].second, 1);
  EXPECT_EQ(t.entries[0].value, 5.0);
  EXPECT_EQ(t.entries[1].second, 2);
  EXPECT_EQ(t.entries[1].value, 3.0);
  EXPECT_EQ(t.entries[2].value, 4.0);
  ASSERT_NE(findPair(t, 1, 1), nullptr);
  EXPECT_EQ(*findPair(t, 1, 1), 4.0);
  EXPECT_EQ(findPair(t, 1, 0), nullptr);  // one orientation only
  EXPECT_EQ(findPair(t, 2, 2), nullptr);
  EXPECT_EQ(rowEnd(t, 0) - rowBegin(t, 0), 2);
  EXPECT_EQ(rowEnd(t, 2) - rowBegin(t, 2), 0);
}

namespace {
// The table a list of arrivals must give: each key once with its last value, keys in the order
// of their ranks (rank[first], then rank[second]), and with `rows` the rows of that order.
PairTable modelTable(const PairTable& arrived, const VecInt& rank, bool rows) {
  std::map<std::pair<int, int>, PairEntry> last;
  for (const PairEntry& e : arrived.entries)
    last[{rank[static_cast<std::size_t>(e.first)], rank[static_cast<std::size_t>(e.second)]}] = e;
  PairTable t;
  if (rows) t.rowStart.assign(rank.size() + 1, 0);
  for (const auto& [key, e] : last) {
    t.entries.push_back(e);
    if (rows) ++t.rowStart[static_cast<std::size_t>(key.first) + 1];
  }
  for (std::size_t i = 1; i < t.rowStart.size(); ++i) t.rowStart[i] += t.rowStart[i - 1];
  return t;
}
}  // namespace

TEST(PairTable, EveryWayOfFinalizingGivesTheModelTable) {
  struct Case {
    const char* name;
    int nodes;
    int entries;
    bool sorted;  // arrival already in strictly increasing key order
  };
  const std::vector<Case> cases = {
      {"empty", 5, 0, false},
      {"one", 3, 1, false},
      {"few keys, many repeats", 4, 300, false},
      {"many keys, some repeats", 60, 2000, false},
      {"sorted arrival", 60, 500, true},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<int> node(0, c.nodes - 1);
    VecInt identity(static_cast<std::size_t>(c.nodes));
    std::iota(identity.begin(), identity.end(), 0);
    PairTable arrived;
    for (int i = 0; i < c.entries; ++i) addPair(arrived, node(rng), node(rng), i + 0.25);
    if (c.sorted) {  // sorted, each key once, no rows yet
      arrived = modelTable(arrived, identity, false);
    }
    const std::string expected = describeTable(modelTable(arrived, identity, true));

    for (const int threads : {1, 3}) {
      PairTable copied = arrived;
      finalizePairs(copied, c.nodes, threads);
      EXPECT_EQ(describeTable(copied), expected) << threads << " threads";
    }
    PairTable inPlace = arrived;
    finalizePairsInPlace(inPlace, c.nodes);
    EXPECT_EQ(describeTable(inPlace), expected);
    if (c.sorted) {
      PairTable rows = arrived;
      buildRows(rows, c.nodes);
      EXPECT_EQ(describeTable(rows), expected);
    }
    // Ranked in another order (as identifiers rank load numbers): the nodes keep their numbers.
    VecInt rank = identity;
    std::shuffle(rank.begin(), rank.end(), rng);
    for (const int threads : {1, 3}) {
      PairTable ranked = arrived;
      sortPairsByRank(ranked, rank, threads);
      EXPECT_EQ(describeTable(ranked), describeTable(modelTable(arrived, rank, false)))
          << threads << " threads";
    }
  }
}
