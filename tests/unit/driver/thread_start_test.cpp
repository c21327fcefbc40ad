/*
 * Checks that checkThreadsStart quietly starts and ends a few threads, and that it exits with code
 * 1 and a one-line message naming the requested count when the address space is capped just above
 * its current size, so the stacks of 1000 threads cannot be mapped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "driver/thread_start.h"
#include "test_support.h"

TEST(ThreadStartDeathTest, ThreadsTheSystemRefusesStopTheRunWithAMessage) {
  checkThreadsStart(8);  // starts and ends quietly
#ifdef TANDREL_SANITIZED
  // Under sanitizers the capped address space would break the child process itself, so only the
  // quiet case runs.
  GTEST_SKIP() << "sanitizers need an unlimited address space";
#else
  // With the address space nearly full, the threads' stacks cannot be mapped.
  EXPECT_EXIT(
      {
        std::ifstream status("/proc/self/status");
        std::string key;
        unsigned long long kb = 0;
        while (status >> key && key != "VmSize:") {
        }
        status >> kb;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>((kb << 10) + (64 << 20));
        setrlimit(RLIMIT_AS, &limit);
        checkThreadsStart(1000);
      },
      testing::ExitedWithCode(1),
      testing::MatchesRegex("Error: cannot start 1000 threads \\(.+\\); give a smaller "
                            "--threadid\n"));
#endif
}
