/*
 * Adds pairs to a PairTable, orients, finalizes and checks the result: a repeated key keeps its
 * last value, and (2, 0) becomes (0, 2) and meets the later (0, 2). Entries end sorted by key, and
 * findPair and row ranges see only the stored orientation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/pair_table.h"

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
  // Row 0 holds (0, 1) and (0, 2); no key starts with 2 after orienting, so row 2 is empty.
  EXPECT_EQ(rowEnd(t, 0) - rowBegin(t, 0), 2);
  EXPECT_EQ(rowEnd(t, 2) - rowBegin(t, 2), 0);
}
