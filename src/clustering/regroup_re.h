// Reverse-mode regrouping: the accepted clusters of one center species become the lines of
// the cluster file, two clusters sharing a line when their centers point at each other.
#pragma once

#include <vector>

#include "common/types.h"

// clusters[i]: the cluster of the star centered at node i (members, then i last), empty when
// no star centered there was accepted; secondary[i]: that star's secondary list. Returns the
// lines in ascending index of their first cluster. A cluster i takes, after its own nodes,
// the nodes of the first cluster j > i of its secondary list whose own secondary list names
// i; that cluster is emptied, so it gets no line of its own, and the walk of i's list ends
// there even when the cluster was emptied before.
std::vector<VecInt> regroup_clusters(std::vector<VecInt>& clusters,
                                     const std::vector<VecInt>& secondary);
