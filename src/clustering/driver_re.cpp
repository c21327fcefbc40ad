/*
 * For each spList position in processing order, gets that species' stars either by loading its
 * star file and rebuilding the reverse candidates, or by building, sorting and exporting them with
 * the ranks. The stars are then offered best first, and accepted ones fill per-center clusters and
 * secondary lists. Those are regrouped into lines for the cluster file and standard output. The
 * state's used flags and ranks, and the reverse candidates, are created once and carried from one
 * species to the next. The cluster file is closed only after the last species.
 */
#include "clustering/driver_re.h"

#include <iostream>
#include <vector>

#include "clustering/cluster_file.h"
#include "clustering/front.h"
#include "clustering/regroup_re.h"
#include "clustering/star.h"
#include "clustering/star_accept_re.h"
#include "clustering/star_build_re.h"
#include "clustering/star_file.h"
#include "common/console.h"

namespace {
constexpr const char* kRebuilding = "Rebuilding reverse_candidates\n";
constexpr const char* kNoStarFile = "The star file,";
constexpr const char* kNoStarFileTail = " is not exist!!\nExport new star file: ";
constexpr const char* kSorting = "Sorting stars...\n";
constexpr const char* kTransfering = "Transfering reverse_candidates to reverse_candidates2\n";
constexpr const char* kPreparedHead = "The ";
constexpr const char* kPreparedTail = "th star prepared to export\n";
constexpr const char* kRegrouping = "Final step: regrouping\n";

// The per-pair lines of star building reach standard output in pieces of about this size.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

std::vector<Star> buildStars(int sp, const ClusteringState& state, const VecStr& spList,
                             const VecStr& idList, const VecInt& idx2sp,
                             const PairTable& matchScores, VecInt& ranks,
                             ReverseCandidates& reverse_candidates) {
  const VecInt& centers = state.sp2idList[static_cast<std::size_t>(sp)];
  std::vector<Star> stars;
  stars.reserve(centers.size());
  // A species without nodes yields no stars; returning here also keeps centers.front() below from
  // reading an empty list.
  if (centers.empty()) return stars;
  // A repeated name's position holds a copy of its first position's list, so the center species is
  // read from idx2sp, which gives the first position of the name.
  const int centerSp = idx2sp[static_cast<std::size_t>(centers.front())];
  // Computed once per species and shared by every star built below.
  const PairTable incoming = incoming_scores(matchScores, idx2sp, centerSp);
  // On the null device nobody reads the lines: they are not made at all.
  const bool lines = !standardOutputDiscarded();
  std::string out;
  // The margin over the chunk leaves room for the lines of the star that pushes the buffer past
  // the chunk size before the check below flushes it.
  if (lines) out.reserve(kOutputChunk + (std::size_t{1} << 16));
  for (int c : centers) {
    stars.push_back(build_star_re(c, centerSp, spList, state.sp2idList, state.position, idList,
                                  matchScores, incoming, state.nOther, ranks, reverse_candidates,
                                  lines ? &out : nullptr));
    if (out.size() >= kOutputChunk) {
      writeOut(out);
      out.clear();
    }
  }
  writeOut(out);
  return stars;
}

// Offers the stars best first; fills the clusters and secondary lists of accepted centers.
void accept_stars_re(const std::vector<Star>& stars, const PairTable& matchScores,
                     const StrHash2Int& id2idx, int nOther, const CenterLists& reverse_candidates2,
                     ClusteringState& state, std::vector<VecInt>& clusters,
                     std::vector<VecInt>& secondary) {
  int prepared = 0;
  for (std::size_t k = 0; k < stars.size(); ++k) {
    const Star& star = stars[k];
    // Loaded stars were checked against id2idx, built ones come from idList.
    const int center = id2idx.at(star.center);
    // A center already taken into an earlier cluster, of this species or an earlier one, gets no
    // star of its own.
    if (state.used[static_cast<std::size_t>(center)]) continue;
    // k also counts skipped stars, so the gap is measured against the star just before in sorted
    // order, whether or not it was accepted.
    if (ends_species(stars, k)) break;
    const VecInt result = this_star_is_ok_re(star, state.used, state.ranks, matchScores, id2idx,
                                             nOther, reverse_candidates2);
    // The result lists the cluster members, then a kNoNode separator, then the secondary nodes;
    // only the members are marked used.
    bool inCluster = true;
    for (int node : result) {
      if (node == kNoNode) {
        inCluster = false;
      } else if (inCluster) {
        clusters[static_cast<std::size_t>(center)].push_back(node);
        state.used[static_cast<std::size_t>(node)] = true;
      } else {
        secondary[static_cast<std::size_t>(center)].push_back(node);
      }
    }
    ++prepared;
    std::cerr << kPreparedHead << prepared << kPreparedTail;
  }
}

// Each line lists its identifiers, each followed by a space; the same text goes to the cluster
// file and then to standard output.
void writeLines(const std::vector<VecInt>& lines, const VecStr& idList, ClusterFile& file) {
  std::string text;
  for (const VecInt& line : lines) {
    for (int node : line) {
      text += idList[static_cast<std::size_t>(node)];
      text += ' ';
    }
    text += '\n';
  }
  write_cluster_text(file, text);
  writeOut(text);
}
}  // namespace

void doKpartiteMatchingStartWithStar_re(const PairTable& matchScores, const VecStr& idList,
                                        const StrHash2Int& id2idx, const VecInt& idx2sp,
                                        const VecStr& spList, double /*minPrimaryFraction*/,
                                        double /*minSecondaryFraction*/, int /*maxPerSpecies*/,
                                        Str2Int& /*result*/, bool readStar,
                                        const std::string& clusterFileName) {
  ClusteringState state;
  start_clustering(idList, idx2sp, spList, clusterFileName, true, state);
  const std::size_t n = idList.size();
  ReverseCandidates reverse_candidates(n);

  for (int sp : state.spListOrder) {
    const std::string starFile = announce_center_species(spList[static_cast<std::size_t>(sp)]);
    std::vector<Star> stars;
    if (use_cached_stars(readStar, starFile)) {
      load_cached_stars(starFile, state.nOther, id2idx, state.ranks, stars);
      std::cerr << kRebuilding;
      // The star file holds stars and ranks but not the reverse candidates, so these are derived
      // again from the loaded stars.
      rebuild_reverse_candidates(stars, state.nOther, matchScores, id2idx, reverse_candidates);
    } else {
      std::cerr << kNoStarFile << starFile << kNoStarFileTail << starFile << "\n";
      stars = buildStars(sp, state, spList, idList, idx2sp, matchScores, state.ranks,
                         reverse_candidates);
      std::cerr << kSorting;
      // Sorting before export means a later run loads the stars already in weight order and skips
      // this step.
      sort_stars(stars);
      report_sorted_stars(stars);
      export_stars_and_ranks(stars, state.nOther, state.ranks, starFile);
    }

    std::cerr << kTransfering;
    const CenterLists reverse_candidates2 = flatten_reverse_candidates(reverse_candidates);
    // Indexed by the center's dense index, which regroup_clusters uses to pair clusters.
    std::vector<VecInt> clusters(n), secondary(n);
    accept_stars_re(stars, matchScores, id2idx, state.nOther, reverse_candidates2, state, clusters,
                    secondary);
    std::cerr << kRegrouping;
    writeLines(regroup_clusters(clusters, secondary), idList, state.clusterFile);
  }
  close_cluster_file(state.clusterFile);
}
