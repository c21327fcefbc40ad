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

namespace {
// Scores of a 3 x 4 pair (N1 = 3, N2 = 4): column 0 rows 1, 3; column 1 none; column 2 row 0.
TaskScores sampleScores() {
  TaskScores s;
  s.colStart = {0, 2, 2, 3};
  s.count = 3;
  s.rows = BigBuffer(3 * sizeof(std::uint32_t));
  s.values = BigBuffer(3 * sizeof(double));
  const std::uint32_t rows[] = {1, 3, 0};
  const double values[] = {0.5, 0.25, 1.0 / 3};
  std::memcpy(s.rows.as<char>(), rows, sizeof rows);
  std::memcpy(s.values.as<char>(), values, sizeof values);
  return s;
}

PairInputs sampleInputs() {
  PairInputs in;
  in.species1 = "fly";
  in.species2 = "yeast";
  in.nodes1 = 3;
  in.nodes2 = 4;
  in.network1 = PairDigest{1, 2};
  in.network2 = PairDigest{3, 4};
  in.prior = PairDigest{5, 6};
  in.K = 20;
  in.alpha = 0.9;
  in.maxveclen = 1000;
  return in;
}

std::string describe(const TaskScores& s) {
  std::string out;
  for (std::size_t c = 0; c + 1 < s.colStart.size(); ++c)
    for (std::size_t e = s.colStart[c]; e < s.colStart[c + 1]; ++e) {
      double v;
      std::memcpy(&v, s.values.as<char>() + e * sizeof v, sizeof v);
      out += std::to_string(c) + "," + std::to_string(s.rows.as<std::uint32_t>()[e]) + "=" +
             std::to_string(v) + " ";
    }
  return out + "(" + std::to_string(s.count) + " of " + std::to_string(s.colStart.size()) + ")";
}
}  // namespace

TEST(PairStore, AnEntryLoadsOnlyUnderTheInputsItWasComputedFrom) {
  const std::string dir = scratchDir();
  const std::string file = dir + "/fly_yeast.pair";
  const PairInputs inputs = sampleInputs();
  ASSERT_TRUE(storePairEntry(file, inputs, sampleScores()));
  // 12 bytes a score beside the header, the names and the checksum.
  EXPECT_EQ(readFile(file).size(), 108 + 3 + 5 + 3 * 12 + 8);

  TaskScores loaded;
  std::string problem;
  ASSERT_EQ(loadPairEntry(file, inputs, loaded, problem), EntryState::loaded) << problem;
  EXPECT_EQ(describe(loaded), describe(sampleScores()));

  const std::vector<std::pair<const char*, std::function<void(PairInputs&)>>> changes = {
      {"species", [](PairInputs& in) { in.species2 = "yeasts"; }},
      {"species order", [](PairInputs& in) { std::swap(in.species1, in.species2); }},
      {"nodes", [](PairInputs& in) { in.nodes2 = 5; }},
      {"network", [](PairInputs& in) { in.network1.high ^= 1; }},
      {"other network", [](PairInputs& in) { in.network2.low ^= 1; }},
      {"prior", [](PairInputs& in) { in.prior.low ^= 1; }},
      {"K", [](PairInputs& in) { in.K = 21; }},
      {"alpha by one bit", [](PairInputs& in) { in.alpha = std::nextafter(0.9, 1.0); }},
      {"maxveclen", [](PairInputs& in) { in.maxveclen = -1; }},
      {"iteration form", [](PairInputs& in) { in.form = 1; }},
      {"method version", [](PairInputs& in) { in.method = kPairMethodVersion + 1; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    PairInputs other = inputs;
    change(other);
    TaskScores none;
    EXPECT_EQ(loadPairEntry(file, other, none, problem), EntryState::stale);
    EXPECT_EQ(none.count, 0u);
  }
  EXPECT_EQ(loadPairEntry(dir + "/none.pair", inputs, loaded, problem), EntryState::missing);
}

TEST(PairStore, APairWithoutScoresRoundTrips) {
  const std::string file = scratchDir() + "/a_b.pair";
  TaskScores empty;
  empty.colStart.assign(4, 0);
  ASSERT_TRUE(storePairEntry(file, sampleInputs(), empty));
  TaskScores loaded;
  std::string problem;
  ASSERT_EQ(loadPairEntry(file, sampleInputs(), loaded, problem), EntryState::loaded);
  EXPECT_EQ(describe(loaded), "(0 of 4)");
}

// Every change to the bytes of an entry is caught, and the sizes its header gives are checked
// against the file before anything is taken for them.
TEST(PairStore, DamagedEntriesAreNeverTrusted) {
  const std::string dir = scratchDir();
  const std::string good = dir + "/good.pair";
  ASSERT_TRUE(storePairEntry(good, sampleInputs(), sampleScores()));
  const std::string bytes = readFile(good);
  const std::size_t scoresAt = 108 + 8;  // header, names
  auto withByte = [&](std::size_t at, char value) {
    std::string b = bytes;
    b[at] = value;
    return b;
  };
  std::string hugeCount = bytes;
  hugeCount[52 + 7] = '\x10';   // the score count's top byte: 2^60 and more
  std::string swapped = bytes;  // the first two keys swapped: seen before the checksum
  std::swap_ranges(swapped.begin() + scoresAt, swapped.begin() + scoresAt + 4,
                   swapped.begin() + scoresAt + 4);
  const struct {
    const char* name;
    std::string content;
    const char* problem;
  } cases[] = {
      {"empty", "", "cut: 0 bytes, less than an entry's header"},
      {"header cut", bytes.substr(0, 100), "cut: 100 bytes, less than an entry's header"},
      {"last byte cut", bytes.substr(0, bytes.size() - 1),
       "cut: 159 bytes where its header gives 3 scores in 160 bytes"},
      {"one byte more", bytes + "x",
       "extended: 161 bytes where its header gives 3 scores in 160 bytes"},
      {"not an entry", "INTERACTOR_A INTERACTOR_B\n" + std::string(200, 'x'),
       "does not begin as an entry does"},
      {"key changed", withByte(scoresAt, '\x02'),
       "checksum mismatch: the entry changed after it was written"},
      {"score changed", withByte(bytes.size() - 9, '\x40'),
       "checksum mismatch: the entry changed after it was written"},
      {"checksum changed", withByte(bytes.size() - 1, static_cast<char>(bytes.back() ^ 1)),
       "checksum mismatch: the entry changed after it was written"},
      {"count beyond the node pairs", hugeCount,
       "holds more scores than its species have node pairs"},
      {"keys out of order", swapped, "holds a score out of order or out of range (position 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(dir, "damaged.pair", c.content);
    TaskScores loaded;
    std::string problem;
    EXPECT_EQ(loadPairEntry(file, sampleInputs(), loaded, problem), EntryState::damaged);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(loaded.count, 0u);
  }
}

// The network digest sees identifiers and neighbour lists by local index, not the family's
// dense numbering: the same species inside a larger family digests the same.
TEST(PairStore, NetworkDigestIgnoresTheFamilysNumbering) {
  const VecStr small = {"p1", "p2", "p3"};
  const VecStr grown = {"a1", "a2", "p1", "p2", "p3", "z9"};
  const VecVecInt adj = {{1}, {0, 2}, {1}};
  const PairDigest base = networkDigest(small, {0, 1, 2}, adj);
  EXPECT_EQ(networkDigest(grown, {2, 3, 4}, adj), base);
  EXPECT_NE(networkDigest(grown, {2, 3, 5}, adj), base);                 // another protein
  EXPECT_NE(networkDigest(small, {0, 1, 2}, {{1}, {0}, {}}), base);      // an interaction less
  EXPECT_NE(networkDigest(small, {0, 1, 2}, {{1}, {2, 0}, {1}}), base);  // another order
  EXPECT_NE(networkDigest({"p1p", "2", "p3"}, {0, 1, 2}, adj), base);    // names run together

  const std::vector<matrix> prior = {{0, 1, 0.5}, {2, 0, 0.25}};
  EXPECT_EQ(priorDigest(prior), priorDigest({{0, 1, 0.5}, {2, 0, 0.25}}));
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pairEntryFile("st", c.first, c.second), c.name);
  }
  const std::string longName(300, 'x');
  const std::string hashed = pairEntryFile("st", longName, "y");
  EXPECT_THAT(hashed, testing::MatchesRegex("st/pair-[0-9a-f]{32}\\.pair"));
  EXPECT_NE(hashed, pairEntryFile("st", longName, "z"));
}

TEST(PairStoreDeathTest, AFolderThatHoldsOtherFilesIsRefusedAndLeftAsItWas) {
  const std::string dir = scratchDir() + "/store";
  openPairStore(dir);  // created
  writeFile(dir, "a_b.pair", "anything");
  writeFile(dir, ".tandrel-x1Y2z3", "");  // left by a killed write
  openPairStore(dir);
  writeFile(dir, "notes.txt", "keep");
  EXPECT_EXIT(openPairStore(dir), ExitedWithCode(1),
              HasSubstr("Error: " + dir + "/notes.txt: is not an entry of the pair store"));
  EXPECT_EQ(filesIn(dir), ".tandrel-x1Y2z3 a_b.pair notes.txt ");
  EXPECT_EXIT(openPairStore(dir + "/a_b.pair"), ExitedWithCode(1),
              HasSubstr("Error: " + dir + "/a_b.pair: is not a folder"));
  EXPECT_EXIT(openPairStore(dir + "/none/st"), ExitedWithCode(1),
              HasSubstr("Error: " + dir +
                        "/none/st: cannot be created: its parent folder does "
                        "not exist"));
}
