/*
 * Tests the hidden names a run leaves behind: names carry the process number and a host tag.
 * removeLeftovers deletes only what ended processes on this host left, including whole working
 * folders, and notes each removal on standard error. hiddenNamesIn reports for each name whether
 * its owner is running or unknown.
 */
#include "common/leftovers.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "test_support.h"

namespace {

// The number of a process that has ended.
long endedPid() {
  // The child exits at once and the parent waits for it, so the number belongs to a process that
  // has ended.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

void makeOld(const std::string& path) {
  // Both the access and modification times are set two minutes back, on the link itself if the
  // path is one.
  const timespec twoMinutesAgo{std::time(nullptr) - 120, 0};
  const timespec times[2] = {twoMinutesAgo, twoMinutesAgo};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

TEST(Leftovers, NamesCarryTheProcessAndTheHost) {
  const std::string a = processName("st", kOutputStem), b = processName("st", kOutputStem);
  // Names start with the folder, ".tandrel-", this process's number and a dash, and two calls give
  // different names.
  const std::string own = "st/.tandrel-" + std::to_string(getpid()) + "-";
  EXPECT_EQ(a.compare(0, own.size(), own), 0) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(a.size() - hostTag().size() - 1), "-" + hostTag());
  EXPECT_FALSE(hostTag().empty());
  // The host tag holds only letters, digits, '.', '-' and '_'.
  EXPECT_EQ(hostTag().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789.-_"),
            std::string::npos);
}

TEST(Leftovers, OnlyWhatEndedProcessesOfThisHostLeftIsRemoved) {
  const std::string dir = scratchDir();
  const std::string host = hostTag(), ended = std::to_string(endedPid());
  // The parent of this test process is still running, so its number stands for a live owner.
  const std::string running = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".tandrel-" + ended + "-4-" + host, true},           // a process that has ended
      {".tandrel-" + own + "-1-" + host, true},             // an earlier process with this number
      {".tandrel-" + running + "-2-" + host, false},        // still running
      {".tandrel-" + ended + "-3-" + host + "x", false},    // another host
      {".tandrel-" + ended + "-5", false},                  // the older form, just made
      {".tandrel-" + ended + "-6", true},                   // the older form, two minutes old
      {".tandrel-Xa8ZqP", false},                           // says no process
      {".tandrel-prepare-" + ended + "-1-" + host, false},  // another stem
      {"tandrel-" + ended + "-7-" + host, false},           // not hidden
  };
  // Every file gets content, so an empty read afterwards shows the file was removed.
  for (const Case& c : cases) writeFile(dir, c.name, "1 2 0.5\n");
  // Only the "-6" name of the older form, which has no host, is aged, so it is removed while the
  // fresh "-5" one stays.
  makeOld(dir + "/.tandrel-" + ended + "-6");
  // A working folder of the prepare stem left by the ended process, with a file inside, tests
  // removal of a whole folder in the next step.
  const std::string work = dir + "/.tandrel-prepare-" + ended + "-2-" + host;
  mkdir(work.c_str(), 0777);
  writeFile(work, "A.tab", "INTERACTOR_A INTERACTOR_B\n");

  std::vector<std::string> removed;
  const std::string err = captureStderr([&] { removed = removeLeftovers(dir, kOutputStem); });
  std::string kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readFile(dir + "/" + c.name).empty(), c.removed);
    const std::string note =
        "Note: removed " + dir + "/" + c.name + ", left by a stopped run (process ";
    EXPECT_EQ(err.find(note) != std::string::npos, c.removed) << err;
  }
  // Exactly three cases expect removal: the ended process, this process's own earlier number, and
  // the aged name of the older form.
  EXPECT_EQ(removed.size(), 3u);

  // A working folder goes with everything in it.
  const std::string workErr = captureStderr([&] { removeLeftovers(dir, kWorkFolderStem); });
  const std::string why = ", left by a stopped run (process " + ended + ")\n";
  EXPECT_THAT(workErr, testing::HasSubstr("Note: removed " + work + why));
  EXPECT_THAT(workErr, testing::HasSubstr("Note: removed " + dir + "/.tandrel-prepare-" + ended +
                                          "-1-" + host + why));
  EXPECT_EQ(std::count(workErr.begin(), workErr.end(), '\n'), 2);
  struct stat info {};
  // The folder itself must be gone, not just the file inside it.
  EXPECT_NE(stat(work.c_str(), &info), 0);
}

TEST(Leftovers, RunningAndUnknownOwnersAreTold) {
  const std::string dir = scratchDir();
  const std::string running = std::to_string(getppid());
  writeFile(dir, ".tandrel-prepare-" + running + "-1-" + hostTag(), "");
  writeFile(dir, ".tandrel-prepare-" + running + "-1-elsewhere", "");
  // Both names are owned by a running process number, but only the one with this host's tag can be
  // judged running; the other host's one is unknown.
  std::vector<HiddenName> names = hiddenNamesIn(dir, kWorkFolderStem);
  ASSERT_EQ(names.size(), 2u);
  std::sort(names.begin(), names.end(),
            [](const HiddenName& x, const HiddenName& y) { return x.host < y.host; });
  EXPECT_EQ(names[0].owner, NameOwner::unknown);
  EXPECT_EQ(names[0].host, "elsewhere");
  EXPECT_EQ(names[1].owner, NameOwner::running);
  EXPECT_EQ(names[1].pid, getppid());
}
