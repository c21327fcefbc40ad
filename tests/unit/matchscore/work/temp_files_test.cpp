// The Temp files: the work list's tables as a run writes them, a matrix streamed from its
// dense form as its record list is written, and nothing at all without a Temp folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/pair_table.h"
#include "matchscore/work/temp_files.h"
#include "matchscore/work/worklist.h"
#include "test_support.h"

namespace {
// Runs `call` in `dir` and returns to the folder before.
template <typename Call>
void inFolder(const std::string& dir, Call&& call) {
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  call();
  ASSERT_EQ(chdir(before), 0);
}
}  // namespace

TEST(TempFiles, TheWorkListsTablesAsARunWritesThem) {
  // A: a1 a2 with one interaction, B: b1, C: c1 (no interactions).
  const VecStr spList = {"A", "B", "C"}, idList = {"a1", "a2", "b1", "c1"};
  const VecInt idx2sp = {0, 0, 1, 2};
  PairTable intxns;
  addPair(intxns, 0, 1, 1.0);
  finalizePairs(intxns, 4);
  std::vector<worklist> work;
  VecInt numberTable;
  std::vector<VecVecInt> adjTables;
  buildWorkList(spList, intxns, idx2sp, work, numberTable, adjTables);
  const std::string dir = scratchDir();
  mkdir((dir + "/Temp").c_str(), 0777);
  inFolder(dir, [&] { WriteDynamicData(spList, idList, work, numberTable, adjTables); });
  EXPECT_EQ(readFile(dir + "/Temp/NameTable.txt"), "A\nB\nC\n");
  EXPECT_EQ(readFile(dir + "/Temp/NoTable.txt"), "a1\na2\nb1\nc1\n");
  // Task, species, node counts, linked nodes.
  EXPECT_EQ(readFile(dir + "/Temp/Worklist.txt"), "0 0 1 2 1 2 0\n1 0 2 2 1 2 0\n2 1 2 1 1 0 0\n");
  // Every species once: A, then the second species of the tasks of A.
  EXPECT_EQ(readFile(dir + "/Temp/NumberTable.txt"), "2\n1\n1\n");
  EXPECT_EQ(readFile(dir + "/Temp/Matrix0.txt"), "0 1 \n1 0 \n");
  EXPECT_EQ(readFile(dir + "/Temp/Matrix1.txt"), "0 \n");
  EXPECT_EQ(readFile(dir + "/Temp/Matrix3.txt"), "0 \n");
  EXPECT_EQ(filesIn(dir + "/Temp"),
            "Matrix0.txt Matrix1.txt Matrix3.txt NameTable.txt NoTable.txt NumberTable.txt "
            "Worklist.txt ");
}

TEST(TempFiles, AMatrixStreamedAboveTheFloorIsItsRecordList) {
  // 3 x 2, column-major; at the floor, below it, negative and NaN values are left out.
  const double floor = 1e-9;
  const std::vector<double> M = {0.5,  floor,  -0.25, std::numeric_limits<double>::quiet_NaN(),
                                 2e-9, 1.0 / 3};
  std::vector<matrix> above;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r)
      if (M[static_cast<std::size_t>(c * 3 + r)] > floor)
        above.push_back(matrix{r, c, M[static_cast<std::size_t>(c * 3 + r)]});
  const std::string dir = scratchDir();
  writeMatrixAbove(M.data(), 3, 2, floor, dir + "/streamed.txt");
  writematrix(above, dir + "/listed.txt");
  EXPECT_EQ(readFile(dir + "/streamed.txt"), "0 0 0.5\n1 1 2e-09\n2 1 0.333333\n");
  EXPECT_EQ(readFile(dir + "/streamed.txt"), readFile(dir + "/listed.txt"));
}

TEST(TempFiles, WithoutATempFolderNothingIsWritten) {
  const std::string dir = scratchDir();
  inFolder(dir, [&] {
    EXPECT_FALSE(hasTempFolder());
    writematrix({matrix{0, 0, 1.0}}, "Temp/H0_0.txt");
    const double M[] = {1.0};
    writeMatrixAbove(M, 1, 1, 1e-9, "Temp/Last_0.txt");
    WriteDynamicData({"A"}, {"a1"}, {}, {}, {});
  });
  EXPECT_EQ(filesIn(dir), "");
  mkdir((dir + "/Temp").c_str(), 0777);
  inFolder(dir, [&] { EXPECT_TRUE(hasTempFolder()); });
}
