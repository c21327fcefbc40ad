// How the status line and the log write durations.
#include "driver/run_progress.h"

#include <gtest/gtest.h>

TEST(RunProgress, DurationsAsTheLineAndTheLogGiveThem) {
  const struct {
    double seconds;
    const char* elapsed;
    const char* estimate;
  } cases[] = {
      {0.2, "0 s", "1 s"},  // an estimate is never "0 s" while something is left
      {40, "40 s", "40 s"},
      {89.4, "1 min 29 s", "89 s"},
      {95, "1 min 35 s", "1 min 40 s"},  // to the 10 s below 10 minutes
      {240, "4 min 0 s", "4 min"},
      {250, "4 min 10 s", "4 min 10 s"},
      {599, "9 min 59 s", "10 min"},
      {1234, "20 min 34 s", "21 min"},
      {3725, "1 h 02 min", "62 min"},
      {5399, "1 h 29 min", "90 min"},
      {8100, "2 h 15 min", "2 h 15 min"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(elapsedText(c.seconds), c.elapsed);
    EXPECT_EQ(estimateText(c.seconds), c.estimate);
  }
}
