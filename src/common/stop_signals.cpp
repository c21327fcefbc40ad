#include "common/stop_signals.h"

#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "common/fail.h"
#include "common/status_line.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A child gets this long to end after SIGTERM, in steps of kChildPollNs.
constexpr int kChildPolls = 200;
constexpr long kChildPollNs = 10'000'000;

// What a stop cleans up. Never destroyed: the watching thread may still use it while the
// process exits.
struct Registry {
  std::mutex lock;
  std::vector<std::string> folders;
  std::vector<pid_t> children;
  sigset_t notIgnored;  // the stop signals the program did not find ignored
  bool catching = false;
  bool stopping = false;  // a stop has taken the children over
};

Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

// Moves of finished work into place hold it; a stop takes it and never gives it back.
std::mutex& moveLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::atomic<bool> stopUnderWay{false};
thread_local int holdDepth = 0;  // this thread's holds, nested

[[noreturn]] void awaitTheEnd() {
  for (;;) pause();
}

// Held for a whole cleanup.
std::mutex& cleanupLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

void pauseBriefly() {
  const timespec step{0, kChildPollNs};
  nanosleep(&step, nullptr);
}

// Sends `signal` to the child, to its whole process group when it leads one (a search tool
// that runs programs of its own).
void signalChild(pid_t child, int signal) {
  if (getpgid(child) == child)
    kill(-child, signal);
  else
    kill(child, signal);
}

// Ends and reaps one child: SIGTERM, a short wait, then SIGKILL.
void stopChild(pid_t child) {
  signalChild(child, SIGTERM);
  for (int i = 0; i < kChildPolls; ++i) {
    const pid_t got = waitpid(child, nullptr, WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) return;
    pauseBriefly();
  }
  signalChild(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void removeFolder(const std::string& folder) {
  // Files may still be appearing in it (a thread writing on): a few passes.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!ec) return;
  }
}

// The watching thread: waits for a stop signal, cleans up as a failed stop does, then ends the
// process by the same signal.
void watchStopSignals(sigset_t set) {
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  // A move into place in progress ends first; none begins after this.
  stopUnderWay = true;
  moveLock().lock();
  cleanUpForStop();
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: the signal ends the process
}

}  // namespace

void catchStopSignals() {
  Registry& r = registry();
  sigset_t set;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.catching) return;
    r.catching = true;
    // Only the signals that are not ignored: a blocked signal is never ignored, so waiting for
    // an ignored one would end the run on it.
    sigemptyset(&r.notIgnored);
    for (int s : kStopSignals) {
      struct sigaction now {};
      if (sigaction(s, nullptr, &now) == 0 && now.sa_handler != SIG_IGN)
        sigaddset(&r.notIgnored, s);
    }
    set = r.notIgnored;
  }
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    std::thread(watchStopSignals, set).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the signals keep their default effect (no cleanup).
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
}

void removeOnStop(const std::string& folder) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.folders.push_back(folder);
}

void keepOnStop(const std::string& folder) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  const auto it = std::find(r.folders.rbegin(), r.folders.rend(), folder);
  if (it != r.folders.rend()) r.folders.erase(std::next(it).base());
}

void stopChildOnStop(pid_t child) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.children.push_back(child);
}

void forgetChild(pid_t child) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.children.erase(std::remove(r.children.begin(), r.children.end(), child), r.children.end());
}

int awaitChild(pid_t child) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0)
    if (errno != EINTR) {
      forgetChild(child);
      return -1;
    }
  // The process is a zombie until reaped: its number cannot be reused while a stop might
  // still signal it.
  {
    Registry& r = registry();
    std::unique_lock<std::mutex> hold(r.lock);
    if (r.stopping) {  // the stop reaps it and ends the process
      hold.unlock();
      awaitTheEnd();
    }
    r.children.erase(std::remove(r.children.begin(), r.children.end(), child), r.children.end());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

bool setChildSignals(posix_spawnattr_t& attr) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    defaults = r.catching ? r.notIgnored : none;
  }
  short flags = 0;
  if (posix_spawnattr_getflags(&attr, &flags) != 0) return false;
  flags = static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  return posix_spawnattr_setflags(&attr, flags) == 0 &&
         posix_spawnattr_setsigmask(&attr, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attr, &defaults) == 0;
}

StopHold::StopHold() {
  if (holdDepth == 0) {
    if (stopUnderWay) awaitTheEnd();
    moveLock().lock();
    if (stopUnderWay) {
      moveLock().unlock();
      awaitTheEnd();
    }
  }
  ++holdDepth;
}

StopHold::~StopHold() {
  if (--holdDepth > 0) return;
  moveLock().unlock();
  if (stopUnderWay) awaitTheEnd();  // the stop came during the move: it ends the run now
}

StopHold holdStop() { return StopHold(); }

void cleanUpForStop() {
  std::lock_guard<std::mutex> whole(cleanupLock());
  Registry& r = registry();
  std::vector<pid_t> children;
  std::vector<std::string> folders;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    r.stopping = true;
    children.swap(r.children);
    folders.swap(r.folders);
  }
  endStatusLineForStop();
  for (pid_t child : children) stopChild(child);
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) removeFolder(*it);
  removeUnfinishedOutputs();
}
