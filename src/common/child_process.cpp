#include "common/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "common/stop_signals.h"

extern char** environ;

namespace {

constexpr std::size_t kKeptOutput = std::size_t{64} << 10;

// The attributes every child starts with: no blocked signal, the stop signals at their default
// disposition (common/stop_signals.h), and a process group of its own, which a stop of this run
// signals whole (a program may run programs of its own).
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    ok_ = setChildSignals(attr_) && posix_spawnattr_setpgroup(&attr_, 0) == 0;
    short flags = 0;
    ok_ = ok_ && posix_spawnattr_getflags(&attr_, &flags) == 0 &&
          posix_spawnattr_setflags(&attr_, static_cast<short>(flags | POSIX_SPAWN_SETPGROUP)) == 0;
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
  bool ok_ = false;
};

// Standard input from /dev/null, standard output and error onto the given descriptors.
class SpawnFiles {
 public:
  SpawnFiles(int outFd, int errFd) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions_, errFd, 2);
  }
  ~SpawnFiles() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFiles(const SpawnFiles&) = delete;
  SpawnFiles& operator=(const SpawnFiles&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts argv and registers it with the stop of the run (under a hold, so that no stop falls
// between the two); the child's id, or -1 with outcome.startError set.
pid_t startChild(const std::vector<std::string>& argv, int outFd, int errFd,
                 ChildOutcome& outcome) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const SpawnAttributes attributes;
  const SpawnFiles files(outFd, errFd);
  if (!attributes.ok()) {
    outcome.startError = errno != 0 ? errno : EINVAL;
    return -1;
  }
  const StopHold hold = holdStop();
  pid_t pid = -1;
  const int error = posix_spawn(&pid, args[0], files.get(), attributes.get(), args.data(), environ);
  if (error != 0) {
    outcome.startError = error;
    return -1;
  }
  stopChildOnStop(pid);
  return pid;
}

void waitForChild(pid_t pid, ChildOutcome& outcome) {
  const int status = awaitChild(pid);
  if (status == -1) {
    outcome.startError = errno != 0 ? errno : ECHILD;
    return;
  }
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
}

}  // namespace

std::string outcomeText(const ChildOutcome& outcome) {
  if (outcome.startError != 0)
    return std::string("could not be started (") + std::strerror(outcome.startError) + ")";
  if (outcome.exited) return "exit status " + std::to_string(outcome.exitStatus);
  return "killed by signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) +
         ")";
}

ChildOutcome runProgram(const std::vector<std::string>& argv, int outFd, int errFd) {
  ChildOutcome outcome;
  const pid_t pid = startChild(argv, outFd, errFd, outcome);
  if (pid > 0) waitForChild(pid, outcome);
  return outcome;
}

ChildOutcome runProgramForOutput(const std::vector<std::string>& argv, std::string& output) {
  output.clear();
  ChildOutcome outcome;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    outcome.startError = errno;
    return outcome;
  }
  const pid_t pid = startChild(argv, ends[1], ends[1], outcome);
  close(ends[1]);
  // Read to the end before waiting: a child whose output fills the pipe waits for a reader.
  char buf[4096];
  for (;;) {
    const ssize_t got = read(ends[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (output.size() < kKeptOutput) output.append(buf, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  if (pid > 0) waitForChild(pid, outcome);
  return outcome;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string findProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}
