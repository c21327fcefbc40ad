/*
 * Tests computeMatchScores on random families built by randomFamily. run computes the scores the
 * way the program does, through pairSourceFor and computeMatchScores, and keeps the table and the
 * " Amount of Nonzero :" lines from standard output. The dense and switching forms must match the
 * all-sparse one up to rounding. Scores must be exactly the same for any thread count, memory
 * budget or dense kernel, and a zero alpha must give each task's normalized prior. Further tests
 * check the stops for a prior summing to zero, for a task of 2^31 or more pairs, and for memory
 * before and during the work, and that a pair store's second pass loads exactly what the first
 * computed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/engine/pair_iteration.h"
#include "matchscore/kernel/dense_step.h"
#include "matchscore/store/pair_store.h"
#include "matchscore/store/stored_pairs.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/task_memory.h"
#include "matchscore/work/worklist.h"
#include "random_family.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {
struct Outcome {
  PairTable scores;
  std::string nonzeroLines;  // the " Amount of Nonzero :" lines, in order (one thread)
};

// Fields not set here keep IterationSettings' defaults: memory budget, kernel and pair store.
IterationSettings settingsOf(int K, double alpha, int maxveclen, int threads,
                             IterateForm form = IterateForm::switchToDense) {
  IterationSettings s;
  s.K = K;
  s.alpha = alpha;
  s.maxveclen = maxveclen;
  s.threads = threads;
  s.form = form;
  return s;
}

// The computation as the program runs it: with the pair store of settings.store, if any.
void computeAsTheRun(const IterationSettings& settings, const Family& f, PairTable& scores) {
  // The unique_ptr keeps the source alive for the whole computeMatchScores call, which reads pairs
  // through it.
  const std::unique_ptr<PairSource> source =
      pairSourceFor(settings, f.spList, f.idList, f.workList, f.blastscoreList);
  computeMatchScores(settings, f.spList, f.idList, f.workList, f.blastscoreList, *source, scores);
}

// Only the text from the marker onward is kept, so trace markers of other threads earlier in the
// same line do not change the comparison.
Outcome run(const Family& f, const IterationSettings& settings) {
  Outcome r;
  const Console c = captureConsole([&] { computeAsTheRun(settings, f, r.scores); });
  std::istringstream out(c.out);
  // Another thread's trace markers (no line end of their own) may stand before a line.
  for (std::string line; std::getline(out, line);)
    if (const auto at = line.find(" Amount of Nonzero :"); at != std::string::npos)
      r.nonzeroLines += line.substr(at) + "\n";
  return r;
}

Outcome run(const Family& f, int K, double alpha, int maxveclen, int threads, IterateForm form) {
  return run(f, settingsOf(K, alpha, maxveclen, threads, form));
}

// Lines of several tasks interleave in any order.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// With relative 0, values must be equal bit for bit. Otherwise the tolerance is
// relative*|expected|, so an expected zero must still match exactly. Keys must agree entry by
// entry in order, and the index k is printed on the first mismatch.
void expectSameScores(const PairTable& a, const PairTable& b, double relative) {
  ASSERT_EQ(a.entries.size(), b.entries.size());
  for (std::size_t k = 0; k < a.entries.size(); ++k) {
    const PairEntry &x = a.entries[k], &y = b.entries[k];
    ASSERT_EQ(x.first, y.first) << k;
    ASSERT_EQ(x.second, y.second) << k;
    if (relative == 0)
      ASSERT_EQ(x.value, y.value) << k;
    else
      ASSERT_NEAR(x.value, y.value, relative * std::fabs(y.value)) << k;
  }
}
}  // namespace

// The all-sparse run is the reference for alpha 0, 0.6 and 1, with maxveclen -1 and one thread.
TEST(PairIteration, DenseIterateEqualsAllSparseUpToRounding) {
  const Family f = randomFamily(11);
  for (double alpha : {0.0, 0.6, 1.0}) {
    SCOPED_TRACE(alpha);
    const Outcome sparse = run(f, 12, alpha, -1, 1, IterateForm::allSparse);
    if (alpha > 0) {
      ASSERT_GT(sparse.scores.entries.size(), 1000u);  // the networks filled X in
    }
    for (IterateForm form : {IterateForm::switchToDense, IterateForm::allDense}) {
      const Outcome other = run(f, 12, alpha, -1, 1, form);
      expectSameScores(other.scores, sparse.scores, 1e-12);
      // The nonzero counts must be the same line for line, so the dense forms count the same
      // entries as the sparse one.
      EXPECT_EQ(other.nonzeroLines, sparse.nonzeroLines);
    }
  }
}

// Scores from one thread are the reference, and every other setting must reproduce them bit for
// bit. The other settings are 2, 3 and 8 threads, a budget that lets only the largest task run
// alone, and each dense kernel this machine runs, each with and without a maxveclen of 60.
TEST(PairIteration, ScoresDoNotDependOnThreadsKernelOrMemory) {
  const Family f = randomFamily(5);
  const std::vector<std::uint64_t> needs =
      taskMemoryNeeds(f.workList, f.blastscoreList, f.idList.size());
  // Room for the largest task alone and the scores: the others wait, helping it.
  const std::uint64_t oneAtATime = *std::max_element(needs.begin(), needs.end()) + (1 << 20);
  for (int maxveclen : {-1, 60}) {
    SCOPED_TRACE(maxveclen);
    const Outcome one = run(f, 6, 0.8, maxveclen, 1, IterateForm::switchToDense);
    for (int threads : {2, 3, 8}) {
      SCOPED_TRACE(threads);
      expectSameScores(run(f, 6, 0.8, maxveclen, threads, IterateForm::switchToDense).scores,
                       one.scores, 0);
      IterationSettings waiting = settingsOf(6, 0.8, maxveclen, threads);
      waiting.memoryBudget = oneAtATime;
      const Outcome r = run(f, waiting);
      expectSameScores(r.scores, one.scores, 0);
      // Tasks running in parallel print their lines in any order, so both sides are sorted before
      // comparing.
      EXPECT_EQ(sortedLines(r.nonzeroLines), sortedLines(one.nonzeroLines));
    }
    for (DenseKernel kernel : {DenseKernel::portable, DenseKernel::avx2, DenseKernel::avx512}) {
      // A kernel this processor cannot run is skipped rather than failed.
      if (!denseKernelRuns(kernel)) continue;
      SCOPED_TRACE(denseKernelName(kernel));
      IterationSettings s = settingsOf(6, 0.8, maxveclen, 2);
      s.kernel = kernel;
      expectSameScores(run(f, s).scores, one.scores, 0);
    }
  }
}

TEST(PairIteration, AlphaZeroGivesTheNormalizedPrior) {
  const Family f = randomFamily(3);
  const Outcome r = run(f, 3, 0.0, -1, 2, IterateForm::switchToDense);
  // Each task's scores are its prior pairs (in either key orientation) over the task's sum.
  PairTable expected;
  // For each task, the expected pairs are those whose species match the task in either
  // orientation. They are swapped so the first index belongs to sp1, and the sum covers only those
  // pairs.
  for (const worklist& task : f.workList) {
    const int s1 = task.sp1, s2 = task.sp2;
    double sum = 0;
    std::vector<PairEntry> pairs;
    for (const blastscore& b : f.blastscoreList) {
      const int sa = f.idx2sp[static_cast<std::size_t>(b.idx1)];
      const int sb = f.idx2sp[static_cast<std::size_t>(b.idx2)];
      if (sa == s1 && sb == s2)
        pairs.push_back({b.idx1, b.idx2, b.score});
      else if (sa == s2 && sb == s1)
        pairs.push_back({b.idx2, b.idx1, b.score});
      else
        continue;
      sum += b.score;
    }
    // Each prior is divided by its task's sum: two pairs scored 2 and 6 give 0.25 and 0.75.
    for (const PairEntry& e : pairs) addPair(expected, e.first, e.second, e.value / sum);
  }
  finalizePairs(expected, static_cast<int>(f.idList.size()));
  expectSameScores(r.scores, expected, 1e-12);
}

TEST(PairIterationDeathTest, StopsOnAPriorSummingToZeroOrATooLargePair) {
  // The threadsafe style runs the death statement in a freshly started copy of the test binary,
  // which the threads of computeMatchScores need.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Family f = randomFamily(7);
  // Task 1 (A, C) loses its prior: only the pairs of tasks 0 and 2 stay.
  std::vector<blastscore> kept;
  for (const blastscore& b : f.blastscoreList) {
    const int sa = f.idx2sp[static_cast<std::size_t>(b.idx1)];
    const int sb = f.idx2sp[static_cast<std::size_t>(b.idx2)];
    // Every pair whose species indices add to 2 is dropped, which includes both orientations of
    // species 0 and 2, so task 1's prior sums to zero.
    if (sa + sb != 2) kept.push_back(b);
  }
  f.blastscoreList = kept;
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    PairTable scores;
    EXPECT_EXIT(computeMatchScores(settingsOf(3, 0.5, -1, threads), f.spList, f.idList, f.workList,
                                   f.blastscoreList, scores),
                ExitedWithCode(1),
                testing::EndsWith("\nelement-wise division: division by zero\n"));
  }

  // A single task of 46341 by 46341 nodes is enough to stop, since 46341^2 = 2147488281 exceeds
  // 2^31 = 2147483648.
  std::vector<worklist> huge(1);
  huge[0].sp1 = 0;
  huge[0].sp2 = 2;
  huge[0].numNodes1 = 46341;  // 46341^2 = 2147488281 >= 2^31
  huge[0].numNodes2 = 46341;
  PairTable scores;
  EXPECT_EXIT(computeMatchScores(settingsOf(3, 0.5, -1, 1), f.spList, f.idList, huge,
                                 f.blastscoreList, scores),
              ExitedWithCode(1),
              testing::Eq("Error: species A (46341 nodes) and C (46341 nodes): 2147488281 node "
                          "pairs reach 2^31, more than one task can hold\n"));
}

TEST(PairIterationDeathTest, StopsBeforeMemoryRunsOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A task that cannot fit even alone stops the run before any work.
  const Family f = randomFamily(7);
  IterationSettings tiny = settingsOf(6, 0.5, -1, 2);
  // 512 << 10 is 512 KiB, half the 1.0 MiB that task A-B needs, so the run stops before any task
  // starts.
  tiny.memoryBudget = 512 << 10;
  PairTable scores;
  EXPECT_EXIT(computeMatchScores(tiny, f.spList, f.idList, f.workList, f.blastscoreList, scores),
              ExitedWithCode(1),
              testing::Eq("Error: species A (30 nodes) and B (40 nodes): computing their match "
                          "scores needs 1.0 MiB of memory, but only 512 KiB is available\n"));

  // Twelve species: every task fits, but the scores of the first one show that the family's
  // would not; the suggested --maxveclen then fits.
  const Family g = randomFamily(9, std::vector<int>(12, 100));
  IterationSettings all = settingsOf(6, 0.5, -1, 1);
  // 4 << 20 is 4 MiB, which every single task fits but the estimated 5.7 MiB of scores does not.
  all.memoryBudget = 4 << 20;
  EXPECT_EXIT(computeMatchScores(all, g.spList, g.idList, g.workList, g.blastscoreList, scores),
              ExitedWithCode(1),
              testing::EndsWith("\nError: the match scores of this family need about 5.7 MiB "
                                "of memory (about 372966 scores), more than the 4.0 MiB "
                                "available; keep fewer scores per species pair with "
                                "--maxveclen (for example --maxveclen 3600)\n"));
  IterationSettings fewer = all;
  fewer.maxveclen = 3600;
  fewer.threads = 3;
  const Outcome r = run(g, fewer);
  // With --maxveclen 3600 and 3 threads, the run must finish with more than 3000 and at most 3601
  // scores per task on average.
  EXPECT_GT(r.scores.entries.size(), 66u * 3000);
  EXPECT_LE(r.scores.entries.size(), 66u * 3601);
}

// A second run with the pair store loads every pair, computes none and gives the same bytes;
// loaded scores count against the memory budget as computed ones do, so the early memory stop
// says exactly what it says when computing.
TEST(PairIterationDeathTest, StoredPairsLoadAsComputedOnesAndCountAgainstMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = scratchDir() + "/st";
  // The store directory is opened before either pass, and the first pass fills it.
  openPairStore(dir);
  const Family f = randomFamily(11);
  IterationSettings stored = settingsOf(6, 0.5, 200, 2);
  stored.store = dir;
  // The same settings without a store give the reference bytes for both passes.
  const Outcome plain = run(f, settingsOf(6, 0.5, 200, 2));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    PairTable scores;
    const Console c = captureConsole([&] { computeAsTheRun(stored, f, scores); });
    expectSameScores(scores, plain.scores, 0);
    // Pass 0 computes all three species pairs and writes them; pass 1 must load all three and
    // compute none.
    const bool loads = pass == 1;
    EXPECT_EQ(c.out.find("Computing Task") == std::string::npos, loads);
    EXPECT_EQ(c.out.find("Loaded Task ...No. 2 (B and C) from " + dir + "/B_C.pair\n") !=
                  std::string::npos,
              loads);
    EXPECT_THAT(c.err, HasSubstr("pair store " + dir + ": " + (loads ? "3" : "0") +
                                 " species pairs loaded, " + (loads ? "0" : "3") + " computed\n"));
  }
  // The store holds one file per species pair, named by the two species.
  EXPECT_EQ(filesIn(dir), "A_B.pair A_C.pair B_C.pair ");

  const Family g = randomFamily(9, std::vector<int>(12, 100));
  const std::string full = scratchDir() + "/st";
  openPairStore(full);
  IterationSettings fill = settingsOf(6, 0.5, -1, 2);
  fill.store = full;
  // This run fills a second store for the twelve-species family, with no memory budget set.
  run(g, fill);
  IterationSettings all = fill;
  all.threads = 1;
  // The same 4 MiB budget as in StopsBeforeMemoryRunsOut must give the same message from loaded
  // scores alone.
  all.memoryBudget = 4 << 20;
  PairTable scores;
  // Nothing computed: the stop is the first line on standard error.
  EXPECT_EXIT(computeAsTheRun(all, g, scores), ExitedWithCode(1),
              testing::Eq("Error: the match scores of this family need about 5.7 MiB "
                          "of memory (about 372966 scores), more than the 4.0 MiB "
                          "available; keep fewer scores per species pair with "
                          "--maxveclen (for example --maxveclen 3600)\n"));
}

TEST(PairIterationDeathTest, ReportsMemoryThatRunsOutAllTheSame) {
#ifdef TANDREL_SANITIZED
  GTEST_SKIP() << "sanitizers need an unlimited address space";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The budget is not consulted, but the address space ends before the dense buffers fit.
  const Family f = randomFamily(3, {1500, 1500});
  IterationSettings s = settingsOf(2, 0.5, -1, 1, IterateForm::allDense);
  s.memoryBudget = std::uint64_t{1} << 40;
  PairTable scores;
  // In the child, the current virtual size is read from VmSize in kB and shifted by 10 to get
  // bytes. The address-space limit is set to that size plus 24 MiB (24 << 20), so allocating the
  // dense buffers fails and must be reported as running out of memory.
  EXPECT_EXIT(
      {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/status");
        std::string key;
        unsigned long long kb = 0;
        while (status >> key && key != "VmSize:") {
        }
        status >> kb;
        limit.rlim_cur = static_cast<rlim_t>((kb << 10) + (24 << 20));
        setrlimit(RLIMIT_AS, &limit);
        computeMatchScores(s, f.spList, f.idList, f.workList, f.blastscoreList, scores);
      },
      ExitedWithCode(1),
      testing::EndsWith("\nError: out of memory while computing the match scores of A and B\n"));
#endif
}
