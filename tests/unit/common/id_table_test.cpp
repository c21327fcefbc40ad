#include <gtest/gtest.h>

#include <string>

#include "common/id_table.h"

TEST(IdTable, NumbersInOrderOfAddingAndFindsEveryTextExactly) {
  // Lengths around the ones a slot holds itself (23) and far beyond, enough identifiers for
  // the table to grow many times, and look-ups that differ by one byte or in length only.
  VecStr ids;
  for (int i = 0; i < 5000; ++i) {
    const std::string stem = "p" + std::to_string(i);
    ids.push_back(stem + std::string(static_cast<std::size_t>(i % 30), i % 2 ? 'x' : 'y'));
  }
  IdTable table;
  for (std::size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(table.add(ids[k]), static_cast<int>(k));
  const IdTable built(ids);
  for (const IdTable* t : {static_cast<const IdTable*>(&table), &built}) {
    ASSERT_EQ(t->size(), ids.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
      EXPECT_EQ(t->find(ids[k]), static_cast<int>(k)) << ids[k];
      EXPECT_EQ((*t)[k], ids[k]);
      std::string other = ids[k];
      other.back() = 'z';
      EXPECT_EQ(t->find(other), -1) << other;
      EXPECT_EQ(t->find(ids[k] + "x"), -1);
    }
  }
  EXPECT_EQ(IdTable().find("p1"), -1);
}
