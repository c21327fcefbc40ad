#include "common/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "test_support.h"

// The programs run here are the shell's, as any program: the runner itself never runs a shell.
// The stop of the run is not caught in this test program, so no stop ends the children here.
TEST(ChildProcess, OutcomesAndOutput) {
  std::string out;
  ChildOutcome ok = runProgramForOutput({"/bin/sh", "-c", "echo one; echo two >&2"}, out);
  EXPECT_TRUE(ok.succeeded());
  EXPECT_EQ(out, "one\ntwo\n");
  EXPECT_EQ(outcomeText(ok), "exit status 0");

  const ChildOutcome failed = runProgramForOutput({"/bin/sh", "-c", "exit 3"}, out);
  EXPECT_FALSE(failed.succeeded());
  EXPECT_EQ(outcomeText(failed), "exit status 3");

  const ChildOutcome killed = runProgramForOutput({"/bin/sh", "-c", "kill -KILL $$"}, out);
  EXPECT_EQ(outcomeText(killed), "killed by signal 9 (Killed)");

  const ChildOutcome missing = runProgramForOutput({"/no/such/program"}, out);
  EXPECT_EQ(outcomeText(missing), "could not be started (No such file or directory)");

  // No standard input: a program that reads it sees its end at once.
  runProgramForOutput({"/bin/sh", "-c", "cat; echo end"}, out);
  EXPECT_EQ(out, "end\n");

  // Arguments reach the program as they are, never read by a shell on the way.
  runProgramForOutput({"/bin/echo", "$(touch x); a b", "*"}, out);
  EXPECT_EQ(out, "$(touch x); a b *\n");
}

TEST(ChildProcess, OutputToAFileUnblockedSignalsAProcessGroup) {
  const std::string file = scratchDir() + "/log";
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(runProgram({"/bin/sh", "-c", "echo out; echo err >&2"}, fd, fd).succeeded());

  // A parent that blocks the stop signals still has children they stop.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  const ChildOutcome term = runProgram({"/bin/sh", "-c", "kill -TERM $$; echo survived"}, fd, fd);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(fd);
  EXPECT_EQ(term.signal, SIGTERM);
  EXPECT_EQ(readFile(file), "out\nerr\n");

  // Each child leads a process group of its own, which a stop of the run signals whole.
  std::string out;
  runProgramForOutput({"/bin/sh", "-c",
                       "read -r pid name state parent group rest </proc/$$/stat; "
                       "test \"$group\" -eq $$ && echo leader"},
                      out);
  EXPECT_EQ(out, "leader\n");
}

TEST(ChildProcess, ProgramsOnPath) {
  const std::string dir = scratchDir();
  const std::string tool = writeFile(dir, "tool", "#!/bin/sh\n");
  writeFile(dir, "plain", "not executable\n");
  chmod(tool.c_str(), 0755);
  const char* saved = std::getenv("PATH");
  const std::string keep = saved ? saved : "";
  setenv("PATH", ("/no/such/folder:" + dir).c_str(), 1);
  EXPECT_EQ(findProgram("tool"), dir + "/tool");
  EXPECT_EQ(findProgram("plain"), "");
  EXPECT_EQ(findProgram("absent"), "");
  setenv("PATH", keep.c_str(), 1);
  EXPECT_EQ(findProgram(tool), tool);
  EXPECT_EQ(findProgram(dir + "/plain"), "");
  EXPECT_TRUE(isExecutableFile(tool));
  EXPECT_FALSE(isExecutableFile(dir));
}
