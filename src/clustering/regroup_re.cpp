/*
 * Joins clusters of one center species whose centers name each other into shared output lines.
 */
#include "clustering/regroup_re.h"

#include <algorithm>
#include <utility>

std::vector<VecInt> regroup_clusters(std::vector<VecInt>& clusters,
                                     const std::vector<VecInt>& secondary) {
  std::vector<VecInt> lines;
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    if (clusters[i].empty()) continue;
    VecInt line = clusters[i];
    const int center = clusters[i].back();
    for (int m : secondary[i]) {
      // Only partners with a higher index are merged, so each mutual pair is handled once, from
      // its lower cluster.
      if (m < 0 || static_cast<std::size_t>(m) <= i ||
          static_cast<std::size_t>(m) >= clusters.size())
        continue;
      const VecInt& back = secondary[static_cast<std::size_t>(m)];
      if (std::find(back.begin(), back.end(), center) == back.end()) continue;
      VecInt& merged = clusters[static_cast<std::size_t>(m)];
      line.insert(line.end(), merged.begin(), merged.end());
      merged.clear();
      break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
