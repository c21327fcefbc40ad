// The work list of a family for the tests of the deal, which weighs pairs by their sizes.
#pragma once

#include <cstddef>
#include <vector>

#include "matchscore/work/worklist.h"

// The tasks of species of the given sizes, in work-list order, every node with `degree`
// neighbour entries (none by default).
inline std::vector<worklist> workOf(const std::vector<int>& sizes, int degree = 0) {
  std::vector<worklist> work;
  for (std::size_t i = 0; i < sizes.size(); ++i)
    for (std::size_t j = i + 1; j < sizes.size(); ++j) {
      worklist task;
      task.taskNo = static_cast<int>(work.size());
      task.sp1 = static_cast<int>(i);
      task.sp2 = static_cast<int>(j);
      task.numNodes1 = sizes[i];
      task.numNodes2 = sizes[j];
      task.adjList1.assign(static_cast<std::size_t>(sizes[i]), VecInt(degree, 0));
      task.adjList2.assign(static_cast<std::size_t>(sizes[j]), VecInt(degree, 0));
      work.push_back(task);
    }
  return work;
}
