// The entries of the pair store: what an entry holds byte for byte, when it loads, and that
// no damaged entry is ever trusted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "matchscore/store/pair_entry.h"
#include "test_support.h"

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

namespace {
template <typename T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
}  // namespace

// The entry's bytes as the store's documentation gives them: other builds and later versions
// read these files, so every field stays where it is, little-endian.
TEST(PairEntry, BytesFollowTheDocumentedLayout) {
  const std::string file = scratchDir() + "/fly_yeast.pair";
  PairInputs inputs = sampleInputs();
  inputs.form = 2;
  ASSERT_TRUE(storePairEntry(file, inputs, sampleScores()));
  const std::string b = readFile(file);
  ASSERT_EQ(b.size(), 108u + 3 + 5 + 3 * 4 + 3 * 8 + 8);
  EXPECT_EQ(b.substr(0, 8), "tdrlpair");
  EXPECT_EQ(at<std::uint32_t>(b, 8), 1u);  // layout version
  EXPECT_EQ(at<std::uint32_t>(b, 12), kPairMethodVersion);
  EXPECT_EQ(at<std::uint32_t>(b, 16), 2u);  // iteration form
  EXPECT_EQ(at<std::int32_t>(b, 20), 20);   // K
  EXPECT_EQ(at<double>(b, 24), 0.9);
  EXPECT_EQ(at<std::int32_t>(b, 32), 1000);            // --maxveclen
  EXPECT_EQ(at<std::uint32_t>(b, 36), 3u);             // N1
  EXPECT_EQ(at<std::uint32_t>(b, 40), 4u);             // N2
  EXPECT_EQ(at<std::uint32_t>(b, 44), 3u);             // bytes of "fly"
  EXPECT_EQ(at<std::uint32_t>(b, 48), 5u);             // bytes of "yeast"
  EXPECT_EQ(at<std::uint64_t>(b, 52), 3u);             // scores
  const std::uint64_t digests[] = {1, 2, 3, 4, 5, 6};  // network 1, network 2, prior: low, high
  for (int d = 0; d < 6; ++d) EXPECT_EQ(at<std::uint64_t>(b, 60 + 8 * d), digests[d]) << d;
  EXPECT_EQ(b.substr(108, 8), "flyyeast");
  // Keys N2 * c + r ascending, then the scores in full precision, then the checksum.
  EXPECT_EQ(at<std::uint32_t>(b, 116), 0u * 4 + 1);
  EXPECT_EQ(at<std::uint32_t>(b, 120), 0u * 4 + 3);
  EXPECT_EQ(at<std::uint32_t>(b, 124), 2u * 4 + 0);
  EXPECT_EQ(at<double>(b, 128), 0.5);
  EXPECT_EQ(at<double>(b, 136), 0.25);
  EXPECT_EQ(at<double>(b, 144), 1.0 / 3);
  EXPECT_EQ(at<std::uint64_t>(b, 152), XXH3_64bits(b.data(), 152));
}

TEST(PairEntry, AnEntryLoadsOnlyUnderTheInputsItWasComputedFrom) {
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
  EXPECT_EQ(checkPairEntry(file, inputs, problem), EntryState::loaded) << problem;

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
    EXPECT_EQ(checkPairEntry(file, other, problem), EntryState::stale);
  }
  EXPECT_EQ(loadPairEntry(dir + "/none.pair", inputs, loaded, problem), EntryState::missing);
  EXPECT_EQ(checkPairEntry(dir + "/none.pair", inputs, problem), EntryState::missing);
}

// Layout 2 keeps every protein's best similarity score after the names, in local order, first
// species first; the entry loads as layout 1 does.
TEST(PairEntry, BestScoresFollowTheNamesInLayoutTwo) {
  const std::string file = scratchDir() + "/fly_yeast.pair";
  PairInputs inputs = sampleInputs();
  inputs.best1 = {1.0, 2.5, 40.0};
  inputs.best2 = {1.0, 1.0, 7.0, 3.0};
  ASSERT_TRUE(storePairEntry(file, inputs, sampleScores()));
  const std::string b = readFile(file);
  ASSERT_EQ(b.size(), 108u + 3 + 5 + 7 * 8 + 3 * 4 + 3 * 8 + 8);
  EXPECT_EQ(at<std::uint32_t>(b, 8), 2u);  // layout version
  EXPECT_EQ(b.substr(108, 8), "flyyeast");
  const double bests[] = {1.0, 2.5, 40.0, 1.0, 1.0, 7.0, 3.0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(at<double>(b, 116 + 8 * i), bests[i]) << i;
  EXPECT_EQ(at<std::uint32_t>(b, 172), 0u * 4 + 1);  // the first key
  EXPECT_EQ(at<std::uint64_t>(b, b.size() - 8), XXH3_64bits(b.data(), b.size() - 8));

  TaskScores loaded;
  std::string problem;
  ASSERT_EQ(loadPairEntry(file, inputs, loaded, problem), EntryState::loaded) << problem;
  EXPECT_EQ(describe(loaded), describe(sampleScores()));
  // Best scores that moved alone change nothing: the prior's digest says whether it changed.
  PairInputs moved = inputs;
  moved.best1[1] = 9.0;
  EXPECT_EQ(loadPairEntry(file, moved, loaded, problem), EntryState::loaded);
  // A changed score among them is caught like any other byte.
  std::string damaged = b;
  damaged[116 + 8 + 7] ^= 1;
  const std::string other = writeFile(scratchDir(), "damaged.pair", damaged);
  EXPECT_EQ(loadPairEntry(other, inputs, loaded, problem), EntryState::damaged);
  EXPECT_EQ(problem, "checksum mismatch: the entry changed after it was written");
}

// Why an entry does not load, as a later run tells the user.
TEST(PairEntry, AStaleEntrySaysWhatChanged) {
  const std::string dir = scratchDir();
  PairInputs inputs = sampleInputs();
  inputs.best1 = {1.0, 2.5, 40.0};
  inputs.best2 = {1.0, 1.0, 7.0, 3.0};
  const std::string file = dir + "/fly_yeast.pair";
  ASSERT_TRUE(storePairEntry(file, inputs, sampleScores()));
  const std::string plain = dir + "/plain.pair";  // layout 1: no best scores
  ASSERT_TRUE(storePairEntry(plain, sampleInputs(), sampleScores()));

  auto changeOf = [](const std::string& entry, const PairInputs& now) {
    TaskScores none;
    std::string problem;
    EntryChange change;
    EXPECT_EQ(loadPairEntry(entry, now, none, problem, &change), EntryState::stale);
    return change;
  };
  auto flags = [](const EntryChange& c) {
    std::string out;
    if (c.layout) out += "layout ";
    if (c.species) out += "species ";
    if (c.network1) out += "network1 ";
    if (c.network2) out += "network2 ";
    if (c.K) out += "K ";
    if (c.alpha) out += "alpha ";
    if (c.maxveclen) out += "maxveclen ";
    if (c.method) out += "method ";
    if (c.prior) out += "prior ";
    if (c.bestsStored) out += "bests ";
    return out;
  };
  const std::vector<std::pair<std::function<void(PairInputs&)>, const char*>> changes = {
      {[](PairInputs& in) { in.species2 = "yeasts"; }, "species "},
      {[](PairInputs& in) { in.nodes2 = 5; }, "network2 "},
      {[](PairInputs& in) { in.network1.low ^= 1; }, "network1 "},
      {[](PairInputs& in) {
         in.K = 10;
         in.maxveclen = -1;
       },
       "K maxveclen "},
      {[](PairInputs& in) { in.alpha = std::nextafter(0.9, 1.0); }, "alpha "},
      {[](PairInputs& in) { in.method = kPairMethodVersion + 1; }, "method "},
      {[](PairInputs& in) { in.form = 1; }, "method "},
      // A prior with its networks changed too is told by the networks alone.
      {[](PairInputs& in) {
         in.prior.low ^= 1;
         in.network2.low ^= 1;
       },
       "network2 prior "},
      {[](PairInputs& in) { in.prior.low ^= 1; }, "prior bests "},
  };
  for (const auto& [change, expected] : changes) {
    SCOPED_TRACE(expected);
    PairInputs now = inputs;
    change(now);
    const EntryChange c = changeOf(file, now);
    EXPECT_EQ(flags(c), expected);
    EXPECT_EQ(c.stored.K, 20);
    EXPECT_EQ(c.stored.maxveclen, 1000);
  }

  // The proteins whose best score rose (local index, the second species' after the first's)
  // and the number whose fell.
  PairInputs grown = inputs;
  grown.prior.high ^= 1;
  grown.best1 = {1.0, 3.5, 40.0};
  grown.best2 = {1.0, 1.0, 7.0, 2.0};
  grown.best2[0] = 8.0;
  EntryChange c = changeOf(file, grown);
  EXPECT_TRUE(c.bestsStored);
  EXPECT_EQ(c.raised, (VecInt{1, 3}));
  EXPECT_EQ(c.fallen, 1);
  // The same change against an entry of layout 1: no best scores to compare.
  PairInputs plainNow = sampleInputs();
  plainNow.prior.high ^= 1;
  plainNow.best1 = grown.best1;
  plainNow.best2 = grown.best2;
  c = changeOf(plain, plainNow);
  EXPECT_EQ(flags(c), "prior ");
  EXPECT_TRUE(c.raised.empty());
}

TEST(PairEntry, APairWithoutScoresRoundTrips) {
  const std::string file = scratchDir() + "/a_b.pair";
  TaskScores empty;
  empty.colStart.assign(4, 0);
  ASSERT_TRUE(storePairEntry(file, sampleInputs(), empty));
  TaskScores loaded;
  std::string problem;
  ASSERT_EQ(loadPairEntry(file, sampleInputs(), loaded, problem), EntryState::loaded);
  EXPECT_EQ(describe(loaded), "(0 of 4)");
  EXPECT_EQ(checkPairEntry(file, sampleInputs(), problem), EntryState::loaded);
}

// Every change to the bytes of an entry is caught, by the load and by the check alike, and the
// sizes its header gives are checked against the file before anything is taken for them.
TEST(PairEntry, DamagedEntriesAreNeverTrusted) {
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
    // The check that reads the entry through without keeping it finds the same.
    std::string checked;
    EXPECT_EQ(checkPairEntry(file, sampleInputs(), checked), EntryState::damaged);
    EXPECT_EQ(checked, c.problem);
  }
}
