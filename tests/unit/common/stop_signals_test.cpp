#include "common/stop_signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "common/fail.h"
#include "test_support.h"

extern char** environ;

namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// Starts "sleep 30"; with `stoppable` false the child keeps the caller's blocked signals, as a
// child spawned without setChildSignals would.
pid_t startSleeper(bool stoppable) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (stoppable) setChildSignals(attr);
  char sleep[] = "sleep", seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, "sleep", nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return failed == 0 ? pid : -1;
}

pid_t readPid(const std::string& file) {
  const std::string text = readFile(file);
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

// The world a stop must clean up: a registered folder with a file in it, a folder registered and
// then kept, an output being written, a sleeping child (its number written to `dir`/child).
struct StopWorld {
  std::string dir, work, kept, output, done, pidFile;
  explicit StopWorld(const std::string& d)
      : dir(d),
        work(d + "/work"),
        kept(d + "/kept"),
        output(d + "/out.txt"),
        done(d + "/done.txt"),
        pidFile(d + "/child") {}

  // In the process that is stopped.
  void build(bool stoppableChild) const {
    mkdir(work.c_str(), 0777);
    mkdir(kept.c_str(), 0777);
    writeFile(work, "half.tab", "A1 A2\n");
    writeFile(dir, "out.txt", "cut");
    writeFile(dir, "done.txt", "whole\n");
    removeOnStop(work);
    removeOnStop(kept);
    keepOnStop(kept);
    beginOutput(output);
    beginOutput(done);
    endOutput(done);
    const pid_t child = startSleeper(stoppableChild);
    stopChildOnStop(child);
    writeFile(dir, "child", std::to_string(child));
  }

  void expectCleanedUp() const {
    EXPECT_FALSE(exists(work));
    EXPECT_FALSE(exists(output));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(exists(done));
    const pid_t child = readPid(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(processGone(child));
  }
};

}  // namespace

TEST(StopSignalsDeathTest, EachStopSignalCleansUpAndEndsTheRunByThatSignal) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const StopWorld world(scratchDir());
    EXPECT_EXIT(
        {
          catchStopSignals();
          world.build(true);
          kill(getpid(), signal);
          std::this_thread::sleep_for(std::chrono::seconds(20));
          std::exit(0);
        },
        testing::KilledBySignal(signal), "");
    world.expectCleanedUp();
  }
}

TEST(StopSignalsDeathTest, AFailedStopCleansUpTheSame) {
  const StopWorld world(scratchDir());
  EXPECT_EXIT(
      {
        catchStopSignals();
        world.build(true);
        failInput("data.in", "no species");
      },
      testing::ExitedWithCode(1), testing::Eq("Error: data.in: no species\n"));
  world.expectCleanedUp();
}

TEST(StopSignalsDeathTest, AChildDeafToSigtermIsKilled) {
  const StopWorld world(scratchDir());
  EXPECT_EXIT(
      {
        catchStopSignals();
        world.build(false);  // the child inherits the blocked SIGTERM
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  world.expectCleanedUp();
}

TEST(StopSignalsDeathTest, AStopWaitsForAMoveInProgress) {
  const std::string dir = scratchDir();
  const std::string from = writeFile(dir, ".new", "whole\n"), to = dir + "/final.txt";
  EXPECT_EXIT(
      {
        catchStopSignals();
        std::thread mover([&] {
          const StopHold hold = holdStop();
          const StopHold nested = holdStop();
          kill(getpid(), SIGTERM);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          std::rename(from.c_str(), to.c_str());
        });
        mover.join();
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(readFile(to), "whole\n");
  EXPECT_FALSE(exists(from));
}

TEST(StopSignalsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
        catchStopSignals();
        kill(getpid(), SIGHUP);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(StopSignals, AwaitChildGivesTheStatusAndForgetsTheChild) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  ASSERT_TRUE(setChildSignals(attr));
  char sh[] = "sh", c[] = "-c", script[] = "exit 3";
  char* argv[] = {sh, c, script, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, &attr, argv, environ), 0);
  posix_spawnattr_destroy(&attr);
  stopChildOnStop(pid);
  const int status = awaitChild(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(awaitChild(pid), -1);  // reaped: nothing left to wait for
}
