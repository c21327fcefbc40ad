/*
 * Checks the clustering front end: the per-species lists, positions, species order and messages
 * start_clustering sets up in both modes, its stop on an unopenable cluster file, the center
 * announcement and the choice of a cached star file, a load that meets an unknown identifier, and
 * the stable sorting and reporting of stars.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include "clustering/front.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// Species A, B (2 identifiers each), C (3) and D (none); listed as A B C D.
const VecStr kSpecies = {"A", "B", "C", "D"};
const VecStr kIds = {"a1", "a2", "b1", "b2", "c1", "c2", "c3"};
// Each identifier's species by dense index; D owns none.
const VecInt kIdx2sp = {0, 0, 1, 1, 2, 2, 2};

}  // namespace

TEST(ClusteringFront, NonReverseStateAndMessages) {
  const std::string dir = scratchDir();
  // The stale line shows that the cluster file is truncated on opening.
  const std::string out = writeFile(dir, "clusters.txt", "stale\n");
  ClusteringState state;
  const Console c =
      captureConsole([&] { start_clustering(kIds, kIdx2sp, kSpecies, out, false, state); });
  // The default mode prints the identifier count, then each index with its position inside its
  // species, then the sort timing.
  EXPECT_THAT(c.out, MatchesRegex("7\n0 0\n1 1\n2 0\n3 1\n4 0\n5 1\n6 2\n"
                                  "First sort [0-9]+\\.[0-9]{6} seconds\n"));
  // The species order is by node count, largest first, with ties in list order: C (3), A (2), B
  // (2), D (0), hence spListOrder {2, 0, 1, 3}.
  EXPECT_EQ(c.err,
            "7\n"
            "Protein list for species generated\n"
            "spList_order=>>spName: A\nspList2_order=>>spName: C\tNode number: 3\n"
            "spList_order=>>spName: B\nspList2_order=>>spName: A\tNode number: 2\n"
            "spList_order=>>spName: C\nspList2_order=>>spName: B\tNode number: 2\n"
            "spList_order=>>spName: D\nspList2_order=>>spName: D\tNode number: 0\n");
  EXPECT_EQ(state.nOther, 3);
  EXPECT_EQ(state.sp2idList, (std::vector<VecInt>{{0, 1}, {2, 3}, {4, 5, 6}, {}}));
  // Three, because D has no identifiers.
  EXPECT_EQ(state.speciesWithIds, 3);
  EXPECT_EQ(state.position, (VecInt{0, 1, 0, 1, 0, 1, 2}));
  EXPECT_EQ(state.used, VecBool(7, false));
  // Every node starts with rank 10 and unused.
  EXPECT_EQ(state.ranks, VecInt(7, 10));
  EXPECT_EQ(state.spListOrder, (VecInt{2, 0, 1, 3}));
  close_cluster_file(state.clusterFile);
  EXPECT_EQ(readFile(out), "");  // truncated before any star exists
}

// The reverse mode prints nothing on standard output and writes its own lines on standard error.
TEST(ClusteringFront, ReverseMessagesAndUnlistedPositions) {
  const std::string dir = scratchDir();
  ClusteringState state;
  const Console c = captureConsole(
      [&] { start_clustering(kIds, kIdx2sp, kSpecies, dir + "/c.txt", true, state); });
  EXPECT_EQ(c.out, "");
  EXPECT_THAT(c.err, testing::StartsWith("idSize:7\nsp2idList :3\n"
                                         "Protein list for species generated\nsp2idList :3\n"
                                         "spList_order=>>spName: A\n"));
  // The positions serve star building; only the default mode lists them.
  EXPECT_EQ(state.position, (VecInt{0, 1, 0, 1, 0, 1, 2}));
  close_cluster_file(state.clusterFile);
}

// Species "B" listed twice gets the same list at both entries but is counted once among the
// species with identifiers.
TEST(ClusteringFront, RepeatedSpeciesNameSharesItsList) {
  const std::string dir = scratchDir();
  ClusteringState state;
  captureConsole([&] {
    start_clustering({"a1", "b1", "b2"}, {0, 1, 1}, {"A", "B", "B"}, dir + "/c.txt", false, state);
  });
  EXPECT_EQ(state.sp2idList, (std::vector<VecInt>{{0}, {1, 2}, {1, 2}}));
  EXPECT_EQ(state.speciesWithIds, 2);
  close_cluster_file(state.clusterFile);
}

// The directory does not exist, so opening the cluster file fails and the process exits with code
// 1.
TEST(ClusteringFront, UnopenableClusterFileStops) {
  ClusteringState state;
  EXPECT_EXIT(start_clustering(kIds, kIdx2sp, kSpecies, "/nonexistent-dir/c.txt", false, state),
              ExitedWithCode(1), HasSubstr("Error opening file: /nonexistent-dir/c.txt\n"));
}

// The star file is named "stars_<species>.txt"; a cached file is used only when asked and present,
// and a directory at that path stops the run.
TEST(ClusteringFront, CenterLineAndStarFileDecision) {
  const std::string dir = scratchDir();
  std::string starFile;
  EXPECT_EQ(captureStderr([&] { starFile = announce_center_species("fly"); }),
            "fly as center...\n");
  EXPECT_EQ(starFile, "stars_fly.txt");
  const std::string present = writeFile(dir, "stars_fly.txt", "0 \n");
  EXPECT_TRUE(use_cached_stars(true, present));
  EXPECT_FALSE(use_cached_stars(false, present));
  EXPECT_FALSE(use_cached_stars(true, dir + "/stars_worm.txt"));
  EXPECT_EXIT(use_cached_stars(true, dir), ExitedWithCode(1),
              testing::Eq("Error: " + dir + ": not a regular file (a directory?)\n"));
}

TEST(ClusteringFront, LoadStopsOnUnknownIdentifier) {
  const std::string dir = scratchDir();
  // A rank line for two nodes, one star a1 of weight 0.5, and a branch naming "zz", which id2idx
  // lacks.
  const std::string file = writeFile(dir, "stars_A.txt", "0 0 \na1 0.5\nzz \n");
  const StrHash2Int id2idx = {{"a1", 0}, {"b1", 1}};
  EXPECT_EXIT(
      {
        VecInt ranks(2);
        std::vector<Star> stars;
        load_cached_stars(file, 1, id2idx, ranks, stars);
      },
      ExitedWithCode(1),
      HasSubstr("Loading cached stars (sorted) from " + file +
                "\nLoading ranks\n"
                "Loading the 1th star.\nError: " +
                file + ": identifier 'zz' is not in the current data\n"));
}

// Sorting is by weight, largest first and stable: s0 and s2 (both 0.5) stay in building order.
TEST(ClusteringFront, SortKeepsBuildingOrderOfEqualWeightsAndReports) {
  std::vector<Star> stars(4);
  const double w[] = {0.5, 0.25, 0.5, 0.123456};
  for (int i = 0; i < 4; ++i) {
    stars[static_cast<std::size_t>(i)].weight = w[i];
    stars[static_cast<std::size_t>(i)].center = "s" + std::to_string(i);
  }
  sort_stars(stars);
  EXPECT_EQ(stars[0].center, "s0");
  EXPECT_EQ(stars[1].center, "s2");
  EXPECT_EQ(stars[2].center, "s1");
  EXPECT_EQ(stars[3].center, "s3");

  // At precision 4, 0.987654 prints as 0.9877; the middle weight is the star at index size/2, so
  // 0.25 of four and the only one of one, and no weights are printed for an empty list.
  const auto saved = std::cerr.precision(4);  // what the trace leaves in force
  std::vector<Star> one(1);
  one[0].weight = 0.987654;
  EXPECT_EQ(captureStderr([&] {
              report_sorted_stars(stars);
              report_sorted_stars({});
              report_sorted_stars(one);
            }),
            "Stars sorted. There are 4 stars.\n"
            "The biggest weight is 0.5. The middle weight is 0.25\n"
            "Stars sorted. There are 0 stars.\n"
            "Stars sorted. There are 1 stars.\n"
            "The biggest weight is 0.9877. The middle weight is 0.9877\n");
  // Restores the precision so later output is unaffected.
  std::cerr.precision(saved);
}
