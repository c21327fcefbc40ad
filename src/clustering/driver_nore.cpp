/*
 * Runs the default-mode clustering. A shared front fills the state, the top gamma-score search
 * fills one leader board per ordered pair of species, and then each species in spListOrder
 * supplies stars that are accepted as cluster lines. state.used carries over from one species to
 * the next, so nodes clustered under an earlier center species are passed over later. The cluster
 * file is closed once, after all species.
 */
#include "clustering/driver_nore.h"

#include <ctime>
#include <iostream>

#include "clustering/front.h"
#include "clustering/gamma_search.h"
#include "clustering/star_accept.h"
#include "clustering/star_build.h"
#include "common/console.h"

namespace {
constexpr const char* kSortingStars = "Sorting stars...\n";
constexpr const char* kSecondSort = " Second sort : %f seconds\n";
constexpr const char* kTransfering = "Transfering reverse_candidates to reverse_candidates2\n";
}  // namespace

int accept_stars_nore(const std::vector<Star>& stars, const PairTable& matchScores,
                      const StrHash2Int& id2idx, int nOther, const VecInt& ranks, VecBool& used,
                      ClusterFile& out) {
  int lines = 0;
  VecStr line;
  for (std::size_t i = 0; i < stars.size(); ++i) {
    const Star& star = stars[i];
    const auto center = id2idx.find(star.center);
    // An unknown or used center is skipped before ends_species looks at the star.
    if (center == id2idx.end() || used[static_cast<std::size_t>(center->second)]) continue;
    if (ends_species(stars, i)) break;
    const VecStr members = this_star_is_ok(star, used, ranks, matchScores, id2idx, nOther);
    // An empty list means the star was rejected; nothing is written and no node is marked.
    if (members.empty()) continue;
    line.clear();
    for (const std::string& id : members) {
      // A star file may list one node in two slots; it still goes into one cluster only.
      const auto at = static_cast<std::size_t>(id2idx.find(id)->second);
      if (used[at]) continue;
      used[at] = true;
      line.push_back(id);
    }
    write_cluster_line(out, line);
    // This counts the star even when all its members were already used and write_cluster_line
    // wrote nothing.
    ++lines;
  }
  return lines;
}

void doKpartiteMatchingStartWithStar_nore(const PairTable& matchScores, const VecStr& idList,
                                          const StrHash2Int& id2idx, const VecInt& idx2sp,
                                          const VecStr& spList, double, double, int,
                                          int threadCount, bool readStarFiles,
                                          std::string finalClusterFile) {
  ClusteringState state;
  start_clustering(idList, idx2sp, spList, finalClusterFile, false, state);

  // n species get n*(n-1) boards, one per ordered pair of distinct species; e.g. 3 species give 6.
  // The guard keeps n = 0 from wrapping size() - 1.
  std::vector<leaderboard> boards(spList.size() * (spList.size() > 0 ? spList.size() - 1 : 0));
  FindTheTopGammaScore(threadCount, state.sp2idList, matchScores, spList, idx2sp, state.position,
                       boards);

  for (int at : state.spListOrder) {
    const std::string& species = spList[static_cast<std::size_t>(at)];
    const std::string starFile = announce_center_species(species);
    std::vector<Star> stars;
    // The star file is used only when readStarFiles is set and use_cached_stars accepts the file;
    // otherwise the stars are built, sorted best first and reported.
    if (use_cached_stars(readStarFiles, starFile)) {
      load_cached_stars(starFile, state.nOther, id2idx, state.ranks, stars);
    } else {
      build_stars_nore(at, spList, idList, state.sp2idList, boards, state.nOther, state.ranks,
                       stars);
      std::cerr << kSortingStars;
      const std::clock_t began = std::clock();
      sort_stars(stars);
      writeOut(timingLine(kSecondSort, cpuSecondsSince(began)));
      report_sorted_stars(stars);
    }
    std::cerr << kTransfering;
    accept_stars_nore(stars, matchScores, id2idx, state.nOther, state.ranks, state.used,
                      state.clusterFile);
  }
  close_cluster_file(state.clusterFile);
}
