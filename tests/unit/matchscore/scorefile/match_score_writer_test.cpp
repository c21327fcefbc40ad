// The match-score file's writer: the bytes a stream prints for any slices and threads, and a
// failed or stopped write that leaves no partial file and an earlier file whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/scorefile/match_score_writer.h"
#include "score_nodes.h"
#include "test_support.h"

using testing::ExitedWithCode;

TEST(MatchScoreWriterDeathTest, AFailedWriteToADeviceStops) {
  // The name is a link to a device that refuses every write, as a full disk would: a device
  // is written through, and the refusal stops the run.
  const std::string file = scratchDir() + "/full_match-score.txt";
  ASSERT_EQ(symlink("/dev/full", file.c_str()), 0);
  PairTable scores;
  addPair(scores, 0, 2, 0.5);
  finalizePairs(scores, 4);
  EXPECT_EXIT(writeOutScores(scores, kIds, file, 2), ExitedWithCode(1),
              testing::Eq("Error: " + file + ": could not be written completely\n"));
  struct stat st;
  EXPECT_EQ(stat("/dev/full", &st), 0);
}

TEST(MatchScoreWriter, WritesWhatAStreamPrintsForAnySlicesAndThreads) {
  const Nodes nodes;
  VecStr longIds = nodes.ids;  // one identifier too long to be copied in a fixed-size move
  longIds.back() = "b19_whose_name_is_longer_than_sixteen";
  std::vector<double> values = {0.0,
                                -0.0,
                                -1.5,
                                -2.5e-7,
                                1e-5,
                                0.0001,
                                0.00012345678,
                                123456.5,
                                1e6,
                                999999.5,
                                1e-300,
                                5e-324,
                                1.7976931348623157e308,
                                1.0 / 3};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  while (values.size() < 300) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
  PairTable table;
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; ++b)
      addPair(table, a, b, values[table.entries.size() % values.size()]);
  finalizePairs(table, 40);

  for (const VecStr* ids : {&nodes.ids, static_cast<const VecStr*>(&longIds)}) {
    std::ostringstream expected;  // the file's format is a stream's default one
    for (const PairEntry& e : table.entries)
      expected << (*ids)[e.first] << ' ' << (*ids)[e.second] << ' ' << e.value << '\n';
    // Each write replaces the one before (a longer file at first), as a second run does.
    const std::string file =
        writeFile(scratchDir(), "x_match-score.txt", std::string(std::size_t{1} << 16, 'x'));
    for (const int threads : {1, 2, 3})
      for (const std::size_t slice :
           {std::size_t{1}, std::size_t{7}, std::size_t{64}, kScoreSliceEntries}) {
        SCOPED_TRACE((*ids)[39] + ", threads " + std::to_string(threads) + ", slices of " +
                     std::to_string(slice));
        writeOutScores(table, *ids, file, threads, slice);
        EXPECT_EQ(readFile(file), expected.str());
      }
  }
}

TEST(MatchScoreWriterDeathTest, AWriteStoppedPartWayLeavesNoPartialFile) {
  const Nodes nodes;
  PairTable table;
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; ++b) addPair(table, a, b, a + b / 64.0);
  finalizePairs(table, 40);
  // A file-size limit makes a write fail after a few slices, or kills the process there.
  auto writeLimited = [&](const std::string& file, bool killed) {
    const rlimit limit{3000, 3000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
    writeOutScores(table, nodes.ids, file, 2, 7);
    std::exit(0);
  };
  // Whatever the stop, the earlier file of an earlier run stays whole and nothing else is left.
  const std::string earlier = "a00 b00 1\n";
  const std::string failedDir = scratchDir();
  const std::string failed = writeFile(failedDir, "f_match-score.txt", earlier);
  EXPECT_EXIT(writeLimited(failed, false), ExitedWithCode(1),
              testing::Eq("Error: " + failed + ": could not be written completely\n"));
  EXPECT_EQ(readFile(failed), earlier);
  EXPECT_EQ(filesIn(failedDir), "f_match-score.txt ");

  const std::string killedDir = scratchDir();
  const std::string killed = writeFile(killedDir, "k_match-score.txt", earlier);
  EXPECT_EXIT(writeLimited(killed, true), testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(readFile(killed), earlier);
  EXPECT_EQ(filesIn(killedDir), "k_match-score.txt ");
  const std::string freshDir = scratchDir();
  EXPECT_EXIT(writeLimited(freshDir + "/n_match-score.txt", true), testing::KilledBySignal(SIGXFSZ),
              "");
  EXPECT_EQ(filesIn(freshDir), "");
}

// No scores at all (every prior empty of overlap, or --maxveclen 0 kept nothing): the file is
// written, empty, over an earlier one, whatever the threads; no thread waits for a slice.
TEST(MatchScoreWriter, AnEmptyTableWritesAnEmptyFile) {
  PairTable none;
  finalizePairs(none, 4);
  const std::string file = writeFile(scratchDir(), "e_match-score.txt", "a1 b1 1\n");
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    writeOutScores(none, kIds, file, threads);
    EXPECT_EQ(readFile(file), "");
  }
}
