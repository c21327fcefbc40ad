// The part both clustering modes share: the per-run clustering state (species node lists,
// within-species positions, used flags, ranks), the processing order of the species, the
// opened cluster file, and the per-species steps around star building (the "as center" line,
// the star-file decision, loading cached stars, sorting and reporting built stars).
#pragma once

#include <string>
#include <vector>

#include "clustering/cluster_file.h"
#include "clustering/star.h"
#include "common/types.h"

struct ClusteringState {
  // Branches per star: the number of species in spList minus one (0 with fewer than 2).
  int nOther = 0;
  // Per position p of spList: the dense indices of the species spList[p], ascending (which is
  // identifier order). A name listed twice in spList gets the same list at both positions.
  std::vector<VecInt> sp2idList;
  // Number of distinct species names holding at least one identifier.
  int speciesWithIds = 0;
  // Per dense index: the node's position in its species' list.
  VecInt position;
  // Per dense index: set once the node is written in a cluster.
  VecBool used;
  // Per dense index: the best slot at which the node has been a candidate; 10 for never.
  VecInt ranks;
  // spList positions in processing order: most identifiers first, ties in spList order.
  VecInt spListOrder;
  ClusterFile clusterFile;
};

// Runs the common start of a clustering run and fills `state`: the identifier count, the
// species lists, (non-reverse) the within-species positions and their listing on standard
// output, the species order with its messages and (non-reverse) its timing line, and opens
// the cluster file `clusterFileName` (stopping the run when it cannot be created).
// `idx2sp` gives each dense index's species as the first position of its name in `spList`.
void start_clustering(const VecStr& idList, const VecInt& idx2sp, const VecStr& spList,
                      const std::string& clusterFileName, bool reverse, ClusteringState& state);

// Writes "<species> as center..." to standard error and returns the species' star file name,
// "stars_<species>.txt".
std::string announce_center_species(const std::string& species);

// True when the stars are to be loaded: only with `readStar` set is the file status of
// `starFile` queried, and the file is loaded when the query succeeds.
bool use_cached_stars(bool readStar, const std::string& starFile);

// Writes "Loading cached stars (sorted) from <starFile>", loads the file's stars (in file
// order) into `stars` and its ranks into `ranks`, and stops the run when a loaded identifier
// is not in `id2idx`.
void load_cached_stars(const std::string& starFile, int nOther, const StrHash2Int& id2idx,
                       VecInt& ranks, std::vector<Star>& stars);

// Sorts stars by descending weight; stars of equal weight keep their building order.
void sort_stars(std::vector<Star>& stars);

// Writes "Stars sorted. There are <n> stars." and, when there is a star, the line naming the
// biggest and the middle weight (standard error, at its current precision).
void report_sorted_stars(const std::vector<Star>& stars);
