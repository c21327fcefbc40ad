/*
 * Tests failOutOfMemory: it prints the stage set by setRunStage and exits with code 1. It removes
 * each output begun with beginOutput that was not closed by endOutput, and it keeps outputs that
 * were ended.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/fail.h"
#include "test_support.h"

namespace {
bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}
}  // namespace

TEST(FailDeathTest, OutOfMemoryNamesTheStageAndRemovesUnfinishedOutputs) {
  const std::string dir = scratchDir();
  const std::string cut = writeFile(dir, "clusters.txt", "a1 b1 \n");
  const std::string done = writeFile(dir, "p_match-score.txt", "a1 b1 0.5\n");
  EXPECT_EXIT(
      {
        setRunStage("clustering");
        beginOutput(done);
        beginOutput(cut);
        endOutput(done);
        failOutOfMemory();
      },
      testing::ExitedWithCode(1), testing::Eq("Error: out of memory while clustering\n"));
  // `cut` was begun and never ended, so it is gone; `done` was ended before the failure, so it
  // remains.
  EXPECT_FALSE(exists(cut));
  EXPECT_TRUE(exists(done));
}
