#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "clustering/driver_re.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// A tiny family: A = a1 a2 a3, B = b1 b2, C = c1 c2 (dense indices 0 .. 6). Scores are keyed
// with the node of the earlier species first, as computed scores are.
//   a1-b1 .9  a1-b2 .5  a1-c1 .8  a1-c2 .4     b1-c1 .7
//   a2-b1 .45 a2-b2 .85 a2-c1 .35 a2-c2 .75    b2-c2 .6
//   a3-b1 .02 a3-b2 .3
// Worked through by hand (the comments in the expected texts follow the steps):
//  A first (3 nodes), then B and C (2 each, spList order).
//  a1: B -> b1 .9, b2 .5; C -> c1 .8, c2 .4; weight .85.
//  a2: B -> b2 .85, b1 .45; C -> c2 .75, c1 .35; weight .8.
//  a3: B -> b2 .3, then b1 .02 < .03 (gap at 1, sp 0); C -> nothing; weight .15.
//  Accepting a1: b2, c2 stand at slot 1 with rank 0 (not admitted); link b1-c1 .7; members
//  b1 c1; b1 and c1 both list a1 and a2 -> secondary a1 a2. a2: b1, c1 used; link b2-c2 .6;
//  members b2 c2; b2 lists a2 a1 a3, c2 lists a2 a1 -> secondary a2 a1. a3: one branch,
//  b2 used -> rejected. Regrouping: a1's list names a2, whose list names a1 -> one line.
//  B: b1: A -> a1 .9, a2 .45, a3 .02 < .045 (gap at 2, sp 0); C -> c1 .7; weight .8.
//     b2: A -> a2 .85, a1 .5, a3 .3; C -> c2 .6; weight .725. Both centers used.
//  C: c1: A -> a1 .8, a2 .35; B -> b1 .7; weight .75. c2: A -> a2 .75, a1 .4; B -> b2 .6;
//     weight .675. Both centers used.
const VecStr kSpecies = {"A", "B", "C"};
const VecStr kIds = {"a1", "a2", "a3", "b1", "b2", "c1", "c2"};
const VecInt kIdx2sp = {0, 0, 0, 1, 1, 2, 2};

PairTable familyScores() {
  PairTable t;
  const int a1 = 0, a2 = 1, a3 = 2, b1 = 3, b2 = 4, c1 = 5, c2 = 6;
  addPair(t, a1, b1, 0.9);
  addPair(t, a1, b2, 0.5);
  addPair(t, a1, c1, 0.8);
  addPair(t, a1, c2, 0.4);
  addPair(t, a2, b1, 0.45);
  addPair(t, a2, b2, 0.85);
  addPair(t, a2, c1, 0.35);
  addPair(t, a2, c2, 0.75);
  addPair(t, a3, b1, 0.02);
  addPair(t, a3, b2, 0.3);
  addPair(t, b1, c1, 0.7);
  addPair(t, b2, c2, 0.6);
  finalizePairs(t, 7);
  return t;
}

StrHash2Int index(const VecStr& ids) {
  StrHash2Int m;
  for (std::size_t i = 0; i < ids.size(); ++i) m[ids[i]] = static_cast<int>(i);
  return m;
}

// A branch line of a star file: the identifiers, then one space per slot.
std::string branch(const VecStr& ids) {
  std::string s;
  for (const std::string& id : ids) s += id + " ";
  return s + std::string(10 - ids.size(), ' ') + "\n";
}

const std::string kFront =
    "idSize:7\nsp2idList :3\nProtein list for species generated\nsp2idList :3\n"
    "spList_order=>>spName: A\nspList2_order=>>spName: A\tNode number: 3\n"
    "spList_order=>>spName: B\nspList2_order=>>spName: B\tNode number: 2\n"
    "spList_order=>>spName: C\nspList2_order=>>spName: C\tNode number: 2\n";

const std::string kStarsA =
    "10 10 10 0 0 0 0 \n"
    "a1 0.85\n" +
    branch({"b1", "b2"}) + branch({"c1", "c2"}) + "a2 0.8\n" + branch({"b2", "b1"}) +
    branch({"c2", "c1"}) + "a3 0.15\n" + branch({"b2"}) + branch({});
const std::string kStarsB =
    "0 0 2 0 0 0 0 \n"
    "b1 0.8\n" +
    branch({"a1", "a2"}) + branch({"c1"}) + "b2 0.725\n" + branch({"a2", "a1", "a3"}) +
    branch({"c2"});
const std::string kStarsC =
    "0 0 2 0 0 0 0 \n"
    "c1 0.75\n" +
    branch({"a1", "a2"}) + branch({"b1"}) + "c2 0.675\n" + branch({"a2", "a1"}) + branch({"b2"});

// Acceptance and regrouping of A, identical whether A's stars were built or loaded.
const std::string kAcceptA =
    "Transfering reverse_candidates to reverse_candidates2\n"
    "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 1 edges\n"
    "There are 1 edges after erasing bad many-to-many\nStarting Part 2 of many to many\n"
    "This many-to-may result star has 6 proteins\nThe 1th star prepared to export\n"
    "Begin this_star_is_ok\nStarting Part 1 of many to many\nThere are 1 edges\n"
    "There are 1 edges after erasing bad many-to-many\nStarting Part 2 of many to many\n"
    "This many-to-may result star has 6 proteins\nThe 2th star prepared to export\n"
    "Begin this_star_is_ok\nThere's only one branch\n"
    "This is an isolated first species(human) protein which should not occur\n"
    "The 3th star prepared to export\n"
    "Final step: regrouping\n";
// B and C: every center is used already.
const std::string kAcceptNone =
    "Transfering reverse_candidates to reverse_candidates2\nFinal step: regrouping\n";

const std::string kClusters = "b1 c1 a1 b2 c2 a2 \n";

Console runIn(const std::string& dir, bool readStar, const PairTable& scores) {
  char old[4096];
  EXPECT_NE(getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  Str2Int result;
  const Console r = captureConsole([&] {
    doKpartiteMatchingStartWithStar_re(scores, kIds, index(kIds), kIdx2sp, kSpecies, 0.1, 0.8, 5,
                                       result, readStar, "clusters.txt");
  });
  EXPECT_TRUE(result.empty());
  EXPECT_EQ(chdir(old), 0);
  return r;
}

// The same run with standard output on the null device; returns what it wrote on standard
// error.
std::string runWithNullOutput(const std::string& dir, const PairTable& scores) {
  char old[4096];
  EXPECT_NE(getcwd(old, sizeof old), nullptr);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  EXPECT_EQ(dup2(null, STDOUT_FILENO), STDOUT_FILENO);
  close(null);
  Str2Int result;
  const std::string err = captureStderr([&] {
    doKpartiteMatchingStartWithStar_re(scores, kIds, index(kIds), kIdx2sp, kSpecies, 0.1, 0.8, 5,
                                       result, false, "clusters.txt");
    std::fflush(stdout);
  });
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(chdir(old), 0);
  return err;
}

}  // namespace

TEST(ReverseDriver, BuildsThenReloadsToTheSameClusters) {
  const std::string dir = scratchDir();
  const PairTable scores = familyScores();

  const Console built = runIn(dir, false, scores);
  EXPECT_EQ(readFile(dir + "/clusters.txt"), kClusters);
  EXPECT_EQ(readFile(dir + "/stars_A.txt"), kStarsA);
  EXPECT_EQ(readFile(dir + "/stars_B.txt"), kStarsB);
  EXPECT_EQ(readFile(dir + "/stars_C.txt"), kStarsC);
  EXPECT_EQ(built.out,
            "a1 b1 0.9\na1 b2 0.5\na1 c1 0.8\na1 c2 0.4\n"
            "a2 b1 0.45\na2 b2 0.85\na2 c1 0.35\na2 c2 0.75\n"
            "a3 b1 0.02\na3 b2 0.3\na3 c1 0\na3 c2 0\n" +
                kClusters +
                "b1 a1 0.9\nb1 a2 0.45\nb1 a3 0.02\nb1 c1 0.7\nb1 c2 0\n"
                "b2 a1 0.5\nb2 a2 0.85\nb2 a3 0.3\nb2 c1 0\nb2 c2 0.6\n"
                "c1 a1 0.8\nc1 a2 0.35\nc1 a3 0\nc1 b1 0.7\nc1 b2 0\n"
                "c2 a1 0.4\nc2 a2 0.75\nc2 a3 0\nc2 b1 0\nc2 b2 0.6\n");
  EXPECT_EQ(built.err,
            kFront +
                "A as center...\n"
                "The star file,stars_A.txt is not exist!!\nExport new star file: stars_A.txt\n"
                "Candidate gap threshold met at candidate 1 sp:0\n"
                "Sorting stars...\n"
                "Stars sorted. There are 3 stars.\nThe biggest weight is 0.85. The middle weight "
                "is 0.8\n" +
                kAcceptA +
                "B as center...\n"
                "The star file,stars_B.txt is not exist!!\nExport new star file: stars_B.txt\n"
                "Candidate gap threshold met at candidate 2 sp:0\n"
                "Sorting stars...\n"
                "Stars sorted. There are 2 stars.\nThe biggest weight is 0.8. The middle weight is "
                "0.725\n" +
                kAcceptNone +
                "C as center...\n"
                "The star file,stars_C.txt is not exist!!\nExport new star file: stars_C.txt\n"
                "Sorting stars...\n"
                "Stars sorted. There are 2 stars.\nThe biggest weight is 0.75. The middle weight "
                "is 0.675\n" +
                kAcceptNone);

  // Second run: every star file is loaded, the reverse candidates rebuilt from the loaded
  // stars, nothing scanned; the cluster file comes out the same and the star files stay.
  const Console loaded = runIn(dir, true, scores);
  EXPECT_EQ(readFile(dir + "/clusters.txt"), kClusters);
  EXPECT_EQ(readFile(dir + "/stars_A.txt"), kStarsA);
  EXPECT_EQ(loaded.out, kClusters);
  auto loading = [](const std::string& sp, int stars) {
    std::string s = sp + " as center...\nLoading cached stars (sorted) from stars_" + sp +
                    ".txt\nLoading ranks\n";
    for (int i = 1; i <= stars; ++i) s += "Loading the " + std::to_string(i) + "th star.\n";
    return s + "Rebuilding reverse_candidates\n";
  };
  EXPECT_EQ(loaded.err, kFront + loading("A", 3) + kAcceptA + loading("B", 2) + kAcceptNone +
                            loading("C", 2) + kAcceptNone);
}

TEST(ReverseDriver, NullOutputGivesTheSameFilesAndMessages) {
  // Standard output on the null device: star building makes no scan line, and the cluster
  // file, star files and messages are those of a run whose output is kept.
  const PairTable scores = familyScores();
  const std::string kept = scratchDir(), discarded = scratchDir();
  const Console console = runIn(kept, false, scores);
  EXPECT_THAT(console.out, HasSubstr("a1 b1 0.9\n"));
  EXPECT_EQ(runWithNullOutput(discarded, scores), console.err);
  for (const char* file : {"clusters.txt", "stars_A.txt", "stars_B.txt", "stars_C.txt"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(readFile(discarded + "/" + file), readFile(kept + "/" + file));
  }
  EXPECT_EQ(readFile(discarded + "/clusters.txt"), kClusters);
  EXPECT_EQ(readFile(discarded + "/stars_A.txt"), kStarsA);
}

TEST(ReverseDriver, WeightStopEndsTheSpecies) {
  // Loaded stars 1.0, 0.5, 0.04: the third ends A's loop (0.04 < 0.1 x 0.5) although its
  // leaf would be a member. Each leaf has its own branch slot 0 and rank 0.
  const std::string dir = scratchDir();
  const VecStr ids = {"a1", "a2", "a3", "b1", "b2", "b3"};
  const VecInt idx2sp = {0, 0, 0, 1, 1, 1};
  writeFile(dir, "stars_A.txt",
            "10 10 10 0 0 0 \n"
            "a1 1\n" +
                branch({"b1"}) + "a2 0.5\n" + branch({"b2"}) + "a3 0.04\n" + branch({"b3"}));
  writeFile(dir, "stars_B.txt", "0 0 0 10 10 10 \n");
  PairTable scores;
  finalizePairs(scores, 6);
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Str2Int result;
  const Console c = captureConsole([&] {
    doKpartiteMatchingStartWithStar_re(scores, ids, index(ids), idx2sp, {"A", "B"}, 0.1, 0.8, 5,
                                       result, true, "clusters.txt");
  });
  ASSERT_EQ(chdir(old), 0);
  // A single member with no reverse candidate: its cluster is the member and the center.
  EXPECT_EQ(readFile(dir + "/clusters.txt"), "b1 a1 \nb2 a2 \n");
  EXPECT_EQ(c.out, "b1 a1 \nb2 a2 \n");
  EXPECT_THAT(c.err, HasSubstr("The 2th star prepared to export\nFinal step: regrouping\n"));
  EXPECT_THAT(c.err, testing::Not(HasSubstr("The 3th star")));
}

TEST(ReverseDriverDeathTest, LoadedStarNamingUnknownIdentifierStops) {
  const std::string dir = scratchDir();
  writeFile(dir, "stars_A.txt",
            "10 10 10 0 0 0 0 \na1 0.85\n" + branch({"b1", "zz9"}) + branch({"c1"}));
  const PairTable scores = familyScores();
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) std::_Exit(3);
        Str2Int result;
        doKpartiteMatchingStartWithStar_re(scores, kIds, index(kIds), kIdx2sp, kSpecies, 0.1, 0.8,
                                           5, result, true, "clusters.txt");
        std::_Exit(0);
      },
      ExitedWithCode(1), testing::AllOf(HasSubstr("stars_A.txt"), HasSubstr("zz9")));
}

TEST(ReverseDriverDeathTest, StarFileThatCannotBeWrittenStops) {
  // A directory in the way of A's star file: the run stops after building A's stars, before
  // any of them is accepted; the cluster file of an earlier run stays as it was.
  const std::string dir = scratchDir();
  ASSERT_EQ(mkdir((dir + "/stars_A.txt").c_str(), 0755), 0);
  writeFile(dir, "clusters.txt", "stale line\n");
  const PairTable scores = familyScores();
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) std::_Exit(3);
        Str2Int result;
        doKpartiteMatchingStartWithStar_re(scores, kIds, index(kIds), kIdx2sp, kSpecies, 0.1, 0.8,
                                           5, result, false, "clusters.txt");
        std::_Exit(0);
      },
      ExitedWithCode(1), HasSubstr("Error opening file: stars_A.txt\n"));
  EXPECT_EQ(readFile(dir + "/clusters.txt"), "stale line\n");
}
