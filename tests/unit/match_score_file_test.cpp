/*
 * Tests the writing and reading of match score files. writeOutScores prints each entry of a
 * finalized PairTable as an "id id value" line, looking load numbers up in an identifier list, and
 * readMatchScoreFile maps identifiers back through an identifier-to-index hash into a table. The
 * tests check a write-then-read round trip and the reader's line rules. They check the exact
 * standard error of every stop, and that a write which fails or is killed part way leaves no file
 * of the target name, an earlier one included. Thread counts and slice sizes vary, and the bytes
 * must equal what a default-formatted stream prints.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/match_score_file.h"
#include "test_support.h"

using testing::ExitedWithCode;

namespace {
// Two nodes per species; kId2idx must give each identifier its position in kIds, because the
// writer prints through the list and the reader keys through the hash.
const VecStr kIds = {"a1", "a2", "b1", "b2"};
const StrHash2Int kId2idx = {{"a1", 0}, {"a2", 1}, {"b1", 2}, {"b2", 3}};

// Entries as "first,second=value;" with std::to_string's six decimals, so 1.5e-5 shows as
// 0.000015; the tests check exact values separately.
std::string dump(const PairTable& t) {
  std::string s;
  for (const PairEntry& e : t.entries)
    s += std::to_string(e.first) + "," + std::to_string(e.second) + "=" +
         std::to_string(e.value) + ";";
  return s;
}

// 40 nodes "a00" .. "b19": a list sorted the way the program sorts its identifiers.
struct Nodes {
  VecStr ids;
  StrHash2Int index;
  Nodes() {
    for (const char* species : {"a", "b"})
      for (int i = 0; i < 20; ++i) {
        // The index is taken before push_back, so ids.size() is the position of the identifier
        // being added.
        index.emplace(species + std::string(i < 10 ? "0" : "") + std::to_string(i),
                      static_cast<int>(ids.size()));
        ids.push_back(species + std::string(i < 10 ? "0" : "") + std::to_string(i));
      }
  }
};
}  // namespace

TEST(MatchScoreFile, WriteThenReadBack) {
  PairTable computed;  // keyed (first species node, second species node): (3, 0) stays so
  addPair(computed, 3, 0, 0.5);
  addPair(computed, 0, 2, 0.123456789);
  addPair(computed, 1, 3, 0.25);
  addPair(computed, 1, 2, 1.5e-5);
  // Finalizing orders entries by first, then second load number: (0,2), (1,2), (1,3), (3,0).
  finalizePairs(computed, 4);
  const std::string dir = scratchDir();
  const std::string file = dir + "/x_match-score.txt";
  writeOutScores(computed, kIds, file, 2);
  // Values print as a default stream does, with six significant digits: 0.123456789 becomes
  // 0.123457, and 1.5e-5 is written 1.5e-05.
  EXPECT_EQ(readFile(file), "a1 b1 0.123457\na2 b1 1.5e-05\na2 b2 0.25\nb2 a1 0.5\n");

  PairTable read;
  // Reading puts the smaller index first, so the line "b2 a1" comes back as key 0,3.
  readMatchScoreFile(file, kIds, kId2idx, read);
  EXPECT_EQ(dump(read), "0,2=0.123457;0,3=0.500000;1,2=0.000015;1,3=0.250000;");
  // The printed 0.5 and 1.5e-05 read back as exactly the doubles they spell, with no rounding left
  // over.
  EXPECT_EQ(read.entries[1].value, 0.5);
  EXPECT_EQ(read.entries[2].value, 1.5e-05);

  // An empty table leaves an empty file, replacing the earlier contents.
  writeOutScores(PairTable(), kIds, file, 2);
  EXPECT_EQ(readFile(file), "");
}

TEST(MatchScoreFile, ReadsLinesByItsRules) {
  const std::string longRead = "a2 b2 0.5 " + std::string(188, 'x');     // 198 characters
  const std::string longStop = "a1 b2 0.75 " + std::string(188, 'y');    // 199 characters
  struct Case {
    const char* name;
    std::string content;
    std::string entries;
  };
  // A line of 199 characters ends the reading, so "a2 b1 4" after it is never read, while the
  // 198-character line before it still counts. A leading '+' on a score is accepted, and two
  // identifiers of one species are kept as a pair.
  const std::vector<Case> cases = {
      {"later line wins in either orientation", "a1 b1 0.5\nb1 a1 0.25\n", "0,2=0.250000;"},
      {"blank lines skipped, extra tokens ignored", "a1 b1 0.5 note\n\n  \t\nb2 a2 1e-3\n",
       "0,2=0.500000;1,3=0.001000;"},
      {"last line without newline", "a1 b1 2\na2 b1 +3", "0,2=2.000000;1,2=3.000000;"},
      {"198 characters read, 199 end the reading",
       "a1 b1 1\n" + longRead + "\n" + longStop + "\na2 b1 4\n", "0,2=1.000000;1,3=0.500000;"},
      {"two identifiers of one species", "a2 a1 0.125\n", "0,1=0.125000;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "s.txt", c.content);
    PairTable read;
    readMatchScoreFile(file, kIds, kId2idx, read);
    EXPECT_EQ(dump(read), c.entries);
  }
}

// Each case compares the whole standard error. A file whose first character is a blank or a tab is
// reported as empty, even when a valid line follows. "nan" is reported as not a number, and so is
// a score with trailing text such as "0.5x".
TEST(MatchScoreFileDeathTest, StopsOnUnusableFiles) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: the file does not exist
    std::string message;  // the whole standard error, {file} standing for the file name
  };
  const std::vector<Case> cases = {
      {"missing", nullptr, "The match score file is not exist~!!!\n"},
      {"empty", "", "The match score file is empty~!!!\n"},
      {"leading blank", " a1 b1 1\n", "The match score file is empty~!!!\n"},
      {"leading tab", "\ta1 b1 1\n", "The match score file is empty~!!!\n"},
      {"unknown identifier", "a1 b1 1\na1 zz 1\n",
       "Error: {file}: line 2: identifier 'zz' is not a node of the data\n"},
      {"no score", "a1 b1 0.5\na1 b2\n", "Error: {file}: line 2: score missing\n"},
      {"one identifier", "a1\n", "Error: {file}: line 1: second identifier missing\n"},
      {"score not a number", "a1 b1 abc\n", "Error: {file}: line 1: score 'abc' is not a number\n"},
      {"score with trailing text", "a1 b1 0.5x\n",
       "Error: {file}: line 1: score '0.5x' is not a number\n"},
      {"score not finite", "a1 b1 nan\n", "Error: {file}: line 1: score 'nan' is not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = scratchDir();
    // The missing case names a path in a fresh scratch directory that is never written.
    const std::string file = c.content ? writeFile(dir, "s.txt", c.content) : dir + "/none.txt";
    std::string message = c.message;
    // "{file}" is six characters, hence the replace length; messages without it stay as written.
    const auto at = message.find("{file}");
    if (at != std::string::npos) message.replace(at, 6, file);
    PairTable read;
    EXPECT_EXIT(readMatchScoreFile(file, kIds, kId2idx, read), ExitedWithCode(1),
                testing::Eq(message));
  }
}

TEST(MatchScoreFileDeathTest, AFailedWriteLeavesNoFile) {
  // The name is a link to a device that refuses every write, as a full disk would.
  const std::string file = scratchDir() + "/full_match-score.txt";
  // Every write to /dev/full fails with "no space left", so writeOutScores meets a write failure
  // on its first flush.
  ASSERT_EQ(symlink("/dev/full", file.c_str()), 0);
  PairTable scores;
  addPair(scores, 0, 2, 0.5);
  finalizePairs(scores, 4);
  // The stop must be exit code 1 with exactly this one line.
  EXPECT_EXIT(writeOutScores(scores, kIds, file, 2), ExitedWithCode(1),
              testing::Eq("Error: " + file + ": could not be written completely\n"));
  struct stat st;
  EXPECT_NE(lstat(file.c_str(), &st), 0);  // the link is gone, the device untouched
  // stat follows links, so this checks that /dev/full itself still exists after the link was
  // removed.
  EXPECT_EQ(stat("/dev/full", &st), 0);
}

// Both identifier lists are written with 1, 2 and 3 threads and with slices of 1, 7, 64 and
// kScoreSliceEntries entries, and every file must equal the stream's text. The values include
// signed zero, halfway cases, the smallest subnormal, the largest double and 1/3, with random
// values up to 300 in all.
TEST(MatchScoreFile, WritesWhatAStreamPrintsForAnySlicesAndThreads) {
  const Nodes nodes;
  VecStr longIds = nodes.ids;  // one identifier too long to be copied in a fixed-size move
  longIds.back() = "b19_whose_name_is_longer_than_sixteen";
  std::vector<double> values = {0.0, -0.0, -1.5, -2.5e-7, 1e-5, 0.0001, 0.00012345678, 123456.5,
                                1e6, 999999.5, 1e-300, 5e-324, 1.7976931348623157e308, 1.0 / 3};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  while (values.size() < 300) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  PairTable table;
  // 40 nodes give 40*39/2 = 780 pairs; the values repeat, since the entry count cycles through the
  // 300 values.
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; ++b)
      addPair(table, a, b, values[table.entries.size() % values.size()]);
  finalizePairs(table, 40);

  for (const VecStr* ids : {&nodes.ids, static_cast<const VecStr*>(&longIds)}) {
    std::ostringstream expected;  // the file's format is a stream's default one
    for (const PairEntry& e : table.entries)
      expected << (*ids)[e.first] << ' ' << (*ids)[e.second] << ' ' << e.value << '\n';
    for (const int threads : {1, 2, 3})
      for (const std::size_t slice :
           {std::size_t{1}, std::size_t{7}, std::size_t{64}, kScoreSliceEntries}) {
        SCOPED_TRACE((*ids)[39] + ", threads " + std::to_string(threads) + ", slices of " +
                     std::to_string(slice));
        const std::string file = scratchDir() + "/x_match-score.txt";
        // The file name is the same on each pass, so each write replaces the previous file.
        writeOutScores(table, *ids, file, threads, slice);
        EXPECT_EQ(readFile(file), expected.str());
      }
  }
}

// A file-size limit stops the write part way through. When SIGXFSZ is ignored, the write fails and
// the process must exit with code 1. With the default action, the signal kills the process. In
// every case no file of the target name may remain.
TEST(MatchScoreFileDeathTest, AWriteStoppedPartWayLeavesNoPartialFile) {
  const Nodes nodes;
  PairTable table;
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; ++b) addPair(table, a, b, a + b / 64.0);
  finalizePairs(table, 40);
  // A file-size limit makes a write fail after a few slices, or kills the process there.
  auto writeLimited = [&](const std::string& file, bool killed) {
    // 3000 bytes is below the size of the full 780-line file, so the limit is reached during the
    // write.
    const rlimit limit{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    // Two threads and slices of 7 entries make the limit fall after some slices are already
    // written.
    writeOutScores(table, nodes.ids, file, 2, 7);
    // Reaching this line means the write did not stop, and exit code 0 fails the EXPECT_EXIT that
    // waits for code 1.
    std::exit(0);
  };
  const std::string earlier = "a00 b00 1\n";  // the complete file of an earlier run
  const std::string failed = writeFile(scratchDir(), "f_match-score.txt", earlier);
  EXPECT_EXIT(writeLimited(failed, false), ExitedWithCode(1),
              testing::Eq("Error: " + failed + ": could not be written completely\n"));
  struct stat st;
  EXPECT_NE(lstat(failed.c_str(), &st), 0);  // the earlier file is gone too, as on success

  // Killed part way: no file of that name, neither a partial one nor the earlier one.
  const std::string killed = writeFile(scratchDir(), "k_match-score.txt", earlier);
  // With the default SIGXFSZ action, the process dies from the signal and writes nothing to
  // standard error.
  EXPECT_EXIT(writeLimited(killed, true), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_NE(lstat(killed.c_str(), &st), 0);
  // Without any earlier file, a write killed part way still leaves no file under the name.
  const std::string fresh = scratchDir() + "/n_match-score.txt";
  EXPECT_EXIT(writeLimited(fresh, true), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_NE(lstat(fresh.c_str(), &st), 0);
}
