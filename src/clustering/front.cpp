/*
 * Sets up the clustering state both modes share: per-species node lists, within-species positions,
 * used flags, ranks, the species processing order and the opened cluster file. It also provides
 * the per-species steps around star building. start_clustering must run first; the later steps
 * take no state and only print progress or handle star files. Reverse mode and the other mode
 * differ only in what they print.
 */
#include "clustering/front.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <iostream>

#include "clustering/star_file.h"
#include "common/console.h"
#include "common/fail.h"
#include "common/sp_list.h"
#include "common/text_file.h"

namespace {
constexpr const char* kIdSize = "idSize:";
constexpr const char* kSpeciesCount = "sp2idList :";
constexpr const char* kListsReady = "Protein list for species generated\n";
constexpr const char* kFirstSort = "First sort %f seconds\n";
constexpr const char* kInputOrder = "spList_order=>>spName: ";
constexpr const char* kProcessingOrder = "spList2_order=>>spName: ";
constexpr const char* kNodeNumber = "\tNode number: ";
constexpr const char* kAsCenter = " as center...\n";
constexpr const char* kLoadingCached = "Loading cached stars (sorted) from ";
constexpr const char* kStarsSorted = "Stars sorted. There are ";
constexpr const char* kStarsSortedTail = " stars.\n";
constexpr const char* kBiggest = "The biggest weight is ";
constexpr const char* kMiddle = ". The middle weight is ";

// Nodes are bucketed by idx2sp in ascending dense index, and a repeated name then copies its first
// position's list. For spList {A, B, A}, position 2 gets position 0's list, and speciesWithIds
// counts only A and B, when both hold nodes.
void buildSpeciesLists(const VecStr& idList, const VecInt& idx2sp, const VecStr& spList,
                       ClusteringState& state) {
  const std::size_t S = spList.size();
  state.sp2idList.assign(S, VecInt());
  for (std::size_t i = 0; i < idList.size(); ++i)
    state.sp2idList[static_cast<std::size_t>(idx2sp[i])].push_back(static_cast<int>(i));
  state.speciesWithIds = 0;
  for (std::size_t p = 0; p < S; ++p) {
    const int firstAt = firstPositionOf(spList, p);
    if (static_cast<std::size_t>(firstAt) != p)
      state.sp2idList[p] = state.sp2idList[static_cast<std::size_t>(firstAt)];
    else if (!state.sp2idList[p].empty())
      ++state.speciesWithIds;
  }
}

// Within-species positions, numbered species by species in spList order.
void numberPositions(const VecStr& idList, const ClusteringState& front, VecInt& position) {
  // Repeated positions hold the same list in the same order, so rewriting a node's position gives
  // it the same value.
  position.assign(idList.size(), 0);
  for (const VecInt& nodes : front.sp2idList)
    for (std::size_t j = 0; j < nodes.size(); ++j)
      position[static_cast<std::size_t>(nodes[j])] = static_cast<int>(j);
}

// Their listing: the node count, then "dense-index position" per node in dense-index order.
void listPositions(const VecInt& position) {
  std::string text = std::to_string(position.size()) + "\n";
  for (std::size_t i = 0; i < position.size(); ++i) {
    text += std::to_string(i);
    text += ' ';
    text += std::to_string(position[i]);
    text += '\n';
  }
  writeOut(text);
}
}  // namespace

void start_clustering(const VecStr& idList, const VecInt& idx2sp, const VecStr& spList,
                      const std::string& clusterFileName, bool reverse, ClusteringState& state) {
  if (reverse)
    std::cerr << kIdSize << idList.size() << "\n";
  else
    std::cerr << idList.size() << "\n";

  buildSpeciesLists(idList, idx2sp, spList, state);
  state.nOther = spList.size() > 1 ? static_cast<int>(spList.size()) - 1 : 0;

  numberPositions(idList, state, state.position);
  if (!reverse) listPositions(state.position);
  if (reverse) {
    std::cerr << kSpeciesCount << state.speciesWithIds << "\n";
    std::cerr << kListsReady;
    std::cerr << kSpeciesCount << state.speciesWithIds << "\n";
  } else {
    std::cerr << kListsReady;
  }

  state.used.assign(idList.size(), false);
  // 10 means the node was never a candidate, so at first any slot from 0 to 9 passes the rank test
  // of admitted_leaves.
  state.ranks.assign(idList.size(), kSlotsPerBranch);

  std::vector<spNet> nets;
  for (std::size_t p = 0; p < spList.size(); ++p)
    nets.push_back(spNet{static_cast<int>(state.sp2idList[p].size()), spList[p]});
  VecInt order(spList.size());
  for (std::size_t p = 0; p < order.size(); ++p) order[p] = static_cast<int>(p);
  const std::clock_t began = std::clock();
  // A stable sort on indices puts the most nodes first and keeps spList order for equal counts; a
  // repeated name's position is included too, with its copied list's size.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return UDgreater(nets[static_cast<std::size_t>(x)], nets[static_cast<std::size_t>(y)]);
  });
  const double sortSeconds = cpuSecondsSince(began);
  if (!reverse) writeOut(timingLine(kFirstSort, sortSeconds));
  state.spListOrder = order;
  // Pairs the k-th input name with the k-th name in processing order.
  for (std::size_t k = 0; k < order.size(); ++k) {
    const spNet& net = nets[static_cast<std::size_t>(order[k])];
    std::cerr << kInputOrder << spList[k] << "\n"
              << kProcessingOrder << net.spName << kNodeNumber << net.nodeNumber << "\n";
  }

  open_cluster_file(clusterFileName, state.clusterFile);
}

std::string announce_center_species(const std::string& species) {
  std::cerr << species << kAsCenter;
  return star_file_name(species);
}

bool use_cached_stars(bool readStar, const std::string& starFile) {
  if (!readStar) return false;
  struct stat info;
  // A failed status query, such as for a missing file, means the stars are built; an existing path
  // that is not a regular file stops the run.
  if (stat(starFile.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) failInput(starFile, kNotRegularFile);
  return true;
}

void load_cached_stars(const std::string& starFile, int nOther, const StrHash2Int& id2idx,
                       VecInt& ranks, std::vector<Star>& stars) {
  std::cerr << kLoadingCached << starFile << "\n";
  import_stars_and_ranks(stars, nOther, ranks, starFile);
  // Identifiers are checked only after the whole file has been read.
  check_star_identifiers(stars, id2idx, starFile);
}

void sort_stars(std::vector<Star>& stars) {
  std::stable_sort(stars.begin(), stars.end(), sort_star);
}

void report_sorted_stars(const std::vector<Star>& stars) {
  std::cerr << kStarsSorted << stars.size() << kStarsSortedTail;
  if (stars.empty()) return;
  // The middle star is stars[n / 2]: index 2 for both 4 and 5 stars.
  std::cerr << kBiggest << stars.front().weight << kMiddle << stars[stars.size() / 2].weight
            << "\n";
}
