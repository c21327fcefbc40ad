#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "clustering/regroup_re.h"

namespace {

using testing::ElementsAre;

struct RegroupCase {
  const char* name;
  std::vector<VecInt> clusters;
  std::vector<VecInt> secondary;
  std::vector<VecInt> lines;
};

TEST(RegroupClusters, MergesOnlyMutualReferences) {
  const std::vector<RegroupCase> cases = {
      // Clusters centered at 3 and 7 name each other: one line, 3's nodes first.
      {"mutual merge onto one line",
       {{}, {}, {}, {10, 3}, {}, {}, {}, {11, 12, 7}},
       {{}, {}, {}, {7}, {}, {}, {}, {3}},
       {{10, 3, 11, 12, 7}}},
      // Only 3 names 7: two lines.
      {"one-sided reference stays separate",
       {{}, {}, {}, {10, 3}, {}, {}, {}, {11, 7}},
       {{}, {}, {}, {7}, {}, {}, {}, {}},
       {{10, 3}, {11, 7}}},
      // 7 merges into 3; 5 and 7 also name each other, but 7 is already written: line 5
      // gets nothing from it and its walk ends there (9 would have matched next).
      {"merged cluster not written twice",
       {{}, {}, {}, {10, 3}, {}, {12, 5}, {}, {11, 7}, {}, {13, 9}},
       {{}, {}, {}, {7}, {}, {7, 9}, {}, {3, 5}, {}, {5}},
       {{10, 3, 11, 7}, {12, 5}, {13, 9}}},
      // 0 names 2, which does not name 0 back: the walk goes on and merges 4. Line 2 then
      // meets 4 (already merged, naming 2 too) and gets nothing from it.
      {"walk goes past a one-sided entry",
       {{20, 0}, {}, {21, 2}, {}, {22, 4}},
       {{2, 4}, {}, {4}, {}, {0, 2}},
       {{20, 0, 22, 4}, {21, 2}}},
      {"nothing accepted writes nothing", {{}, {}}, {{}, {}}, {}},
  };
  for (const RegroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VecInt> clusters = c.clusters;
    EXPECT_EQ(regroup_clusters(clusters, c.secondary), c.lines);
  }
}

}  // namespace
