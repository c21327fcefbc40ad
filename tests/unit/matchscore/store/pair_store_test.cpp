/*
 * Tests the pair store's helpers. The network and prior digests must change with any identifier,
 * interaction, neighbour order or score bit, but not with where a species sits in the family's
 * numbering. Entry file names must keep each species pair apart and inside the folder, and long
 * names become hashes. Opening a folder creates it when missing, accepts store entries and
 * leftover temporary files, and otherwise exits with code 1, naming the path and leaving the
 * folder as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "matchscore/store/pair_store.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

// The network digest sees identifiers and neighbour lists by local index, not the family's
// dense numbering: the same species inside a larger family digests the same.
TEST(PairStore, NetworkDigestIgnoresTheFamilysNumbering) {
  const VecStr small = {"p1", "p2", "p3"};
  // grown holds p1, p2 and p3 at positions 2, 3 and 4, among other identifiers.
  const VecStr grown = {"a1", "a2", "p1", "p2", "p3", "z9"};
  const VecVecInt adj = {{1}, {0, 2}, {1}};
  const PairDigest base = networkDigest(small, {0, 1, 2}, adj);
  // Indices 2, 3 and 4 select the same three names with the same adjacency, so the digest matches.
  EXPECT_EQ(networkDigest(grown, {2, 3, 4}, adj), base);
  // Index 5 picks z9 in place of p3.
  EXPECT_NE(networkDigest(grown, {2, 3, 5}, adj), base);                 // another protein
  EXPECT_NE(networkDigest(small, {0, 1, 2}, {{1}, {0}, {}}), base);      // an interaction less
  EXPECT_NE(networkDigest(small, {0, 1, 2}, {{1}, {2, 0}, {1}}), base);  // another order
  // "p1p" and "2" join to the same characters as "p1" and "p2", so the digest must mark where each
  // name ends.
  EXPECT_NE(networkDigest({"p1p", "2", "p3"}, {0, 1, 2}, adj), base);    // names run together

  const std::vector<matrix> prior = {{0, 1, 0.5}, {2, 0, 0.25}};
  EXPECT_EQ(priorDigest(prior), priorDigest({{0, 1, 0.5}, {2, 0, 0.25}}));
  // One step in the last place of 0.25 changes the digest, so every bit of a score counts.
  EXPECT_NE(priorDigest(prior), priorDigest({{0, 1, 0.5}, {2, 0, std::nextafter(0.25, 1.0)}}));
  EXPECT_NE(priorDigest(prior), priorDigest({{2, 0, 0.25}, {0, 1, 0.5}}));
}

TEST(PairStore, EntryNamesStayInTheFolderAndApart) {
  const struct {
    const char* first;
    const char* second;
    const char* name;
  } cases[] = {
      {"fly", "yeast", "st/fly_yeast.pair"},
      {"a_b", "c", "st/a%5Fb_c.pair"},  // '_' separates the names only
      {"a", "b_c", "st/a_b%5Fc.pair"},
      {"../x", "y.v2", "st/%2E.%2Fx_y.v2.pair"},
      {"", "fly worm", "st/_fly%20worm.pair"},
  };
  // '_' inside a name becomes %5F because it joins the two names, and space becomes %20. A leading
  // '.' becomes %2E and '/' becomes %2F, so "../x" cannot leave the folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pairEntryFile("st", c.first, c.second), c.name);
  }
  const std::string longName(300, 'x');
  const std::string hashed = pairEntryFile("st", longName, "y");
  // A 300-character name is replaced by "pair-" and 32 hex digits, still inside the folder.
  EXPECT_THAT(hashed, testing::MatchesRegex("st/pair-[0-9a-f]{32}\\.pair"));
  EXPECT_NE(hashed, pairEntryFile("st", longName, "z"));
}

TEST(PairStoreDeathTest, AFolderThatHoldsOtherFilesIsRefusedAndLeftAsItWas) {
  const std::string dir = scratchDir() + "/store";
  // The first call creates the missing folder.
  openPairStore(dir);  // created
  writeFile(dir, "a_b.pair", "anything");
  writeFile(dir, ".tandrel-x1Y2z3", "");               // left by a killed write
  writeFile(dir, ".nfs000000000012ab3400000001", "");  // an entry replaced while still open
  // Accepted: a pair entry, a leftover temporary file and an .nfs file.
  openPairStore(dir);
  writeFile(dir, "notes.txt", "keep");
  EXPECT_EXIT(openPairStore(dir), ExitedWithCode(1),
              HasSubstr("Error: " + dir + "/notes.txt: is not an entry of the pair store"));
  // filesIn lists the names sorted, each followed by a space, which shows the refused open removed
  // nothing.
  EXPECT_EQ(filesIn(dir), ".nfs000000000012ab3400000001 .tandrel-x1Y2z3 a_b.pair notes.txt ");
  EXPECT_EXIT(openPairStore(dir + "/a_b.pair"), ExitedWithCode(1),
              HasSubstr("Error: " + dir + "/a_b.pair: is not a folder"));
  // Only the last folder level is created; a missing parent is an error.
  EXPECT_EXIT(openPairStore(dir + "/none/st"), ExitedWithCode(1),
              HasSubstr("Error: " + dir +
                        "/none/st: cannot be created: its parent folder does "
                        "not exist"));
}
