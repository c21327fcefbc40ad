/*
 * Shows the run's progress in two places: a status line on a terminal and lines appended to a log
 * file. startProgress must run first; without a log or a terminal it leaves `started` false, and
 * every later call returns at once. A ticker thread wakes every 250 ms under the display's lock,
 * logs pairs that finished, and redraws the status line. enterStage names the stage, and
 * beginPairStage hands the computation the PairProgress record the ticker reads until
 * endPairStage. finishProgress stops the thread and logs the total time.
 */
#include "driver/run_progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "common/console.h"
#include "common/fail.h"
#include "common/output_file.h"
#include "common/ranks.h"
#include "common/status_line.h"
#include "driver/time_left.h"
#include "matchscore/ranks/rank_deal.h"

namespace {
// Each %s takes the next value in turn (fillIn).
constexpr const char* kLogNotOpened = "cannot be opened to append the run's progress to (%s)";
// After this warning the log is closed, so it is printed once and later lines are dropped.
constexpr const char* kLogNotWritten =
    "Warning: %s: cannot be written (%s); the run's progress is not logged from here on\n";
constexpr const char* kStartedLine = "started: %s";
constexpr const char* kPairsDetail = "%s species pairs";
constexpr const char* kPairDoneLine = "pair %s done %s s (%s/%s)";
constexpr const char* kPairLoadedLine = "pair %s loaded from %s (%s/%s)";
constexpr const char* kEstimateTail = ", estimated %s left";
constexpr const char* kFinishedLine = "finished in %s";
constexpr const char* kPairsDone = "%s: %s/%s pairs done";
constexpr const char* kPairsLoaded = " (%s loaded)";
constexpr const char* kRunning = "; running ";
constexpr const char* kAboutLeft = ", about %s left";
constexpr const char* kTimeStamp = "%Y-%m-%dT%H:%M:%S";
constexpr auto kTick = std::chrono::milliseconds(250);
// Both gaps use it: the time since the stage began and the time since the last draw.
constexpr std::int64_t kDrawEvery = 1000;  // milliseconds

// The pairs the run shows: all of the work list's, or a job's. The record holds every task of
// the work list (the computation writes it by position there); the rest is by position in
// `shown`.
struct PairStage {
  // `progress` is sized to the whole work list so tasks are found by their work-list position;
  // `reported` is sized to the shown pairs.
  PairStage(std::size_t tasks, const std::vector<int>& pairs)
      : progress(tasks), shown(pairs), reported(pairs.size(), false) {}
  PairProgress progress;
  std::vector<int> shown;  // positions in the work list
  PairPlan plan;
  VecStr names;  // "A-C"
  std::string store;
  std::vector<bool> reported;  // its line written
  // `finished` counts reported pairs and is the numerator of each log line's "n/total".
  int finished = 0, loaded = 0;
  const TaskProgress& task(std::size_t i) const {
    return progress.tasks[static_cast<std::size_t>(shown[i])];
  }
};

// Never destroyed: a stop may end the process while the thread holds it.
struct Display {
  std::mutex lock;  // guards everything below
  std::condition_variable wake;
  std::thread ticker;
  bool started = false, stopping = false;
  bool terminal = false;
  int log = -1;
  std::string logFile;
  std::string stage;
  std::int64_t runBegan = 0, stageBegan = 0, lastDraw = 0;  // progressNow()
  std::unique_ptr<PairStage> pairs;
};

Display& display() {
  // Built on first use.
  static Display* d = new Display();
  return *d;
}

double seconds(std::int64_t ms) { return static_cast<double>(ms) / 1000.0; }

// The local time of the steady-clock moment `when` (progressNow()), to the second.
std::string timeStamp(std::int64_t when) {
  // Steps back from the wall clock by the steady-clock age of `when`; an age of 1500 ms gives now
  // minus 1.5 s, and a future `when` is clamped to now.
  const auto wall = std::chrono::system_clock::now() -
                    std::chrono::milliseconds(std::max<std::int64_t>(progressNow() - when, 0));
  const std::time_t t = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, kTimeStamp, &local);
  return text;
}

// One line of the log, stamped with the moment `when`, in one write; call with the lock held.
void logLine(Display& d, std::int64_t when, const std::string& text) {
  if (d.log < 0) return;
  const std::string line = timeStamp(when) + " " + text + "\n";
  if (writeFully(d.log, line.data(), line.size())) return;
  // When errno holds no cause, ENOSPC's text is shown.
  writeErr(fillIn(kLogNotWritten, {d.logFile, std::strerror(errno != 0 ? errno : ENOSPC)}));
  close(d.log);
  d.log = -1;
}

// Takes one snapshot of every shown task, with times in seconds; `iterated` packs the iteration
// count and the last iteration's moment, unpacked by iterationsOf and lastIterationOf.
std::vector<TaskLook> lookAt(const PairStage& p) {
  std::vector<TaskLook> looks(p.shown.size());
  for (std::size_t t = 0; t < looks.size(); ++t) {
    const TaskProgress& task = p.task(t);
    looks[t].state = taskState(task);
    const std::uint64_t iterated = task.iterated.load(std::memory_order_relaxed);
    looks[t].iterations = iterationsOf(iterated);
    looks[t].lastIteration = seconds(lastIterationOf(iterated));
    looks[t].began = seconds(task.began.load(std::memory_order_relaxed));
    looks[t].firstIteration = seconds(task.firstIteration.load(std::memory_order_relaxed));
  }
  return looks;
}

// Writes the line of every pair that finished since the last look, in the order they finished;
// call with the lock held.
void notePairsDone(Display& d) {
  if (!d.pairs) return;
  PairStage& p = *d.pairs;
  std::vector<std::size_t> ended;
  // The `reported` flags keep a pair from being logged twice across ticks.
  for (std::size_t t = 0; t < p.reported.size(); ++t) {
    const TaskState state = taskState(p.task(t));
    if (!p.reported[t] && (state == TaskState::done || state == TaskState::loaded))
      ended.push_back(t);
  }
  if (ended.empty()) return;
  auto endOf = [&](std::size_t t) { return p.task(t).ended.load(std::memory_order_relaxed); };
  // Sorting by the moment each task ended gives the log the finishing order; a stable sort keeps
  // ties in shown order.
  std::stable_sort(ended.begin(), ended.end(),
                   [&](std::size_t a, std::size_t b) { return endOf(a) < endOf(b); });
  const std::vector<TaskLook> looks = lookAt(p);
  // One estimate is made for the whole batch, from the same snapshot.
  const double left = pairSecondsLeft(p.plan, looks, seconds(progressNow()));
  const std::string all = std::to_string(p.reported.size());
  for (std::size_t t : ended) {
    p.reported[t] = true;
    ++p.finished;
    const TaskProgress& task = p.task(t);
    const std::string count = std::to_string(p.finished);
    if (looks[t].state == TaskState::loaded) {
      ++p.loaded;
      logLine(d, endOf(t), fillIn(kPairLoadedLine, {p.names[t], p.store, count, all}));
      continue;
    }
    char took[32];
    std::snprintf(took, sizeof took, "%.1f",
                  seconds(endOf(t) - task.began.load(std::memory_order_relaxed)));
    std::string line = fillIn(kPairDoneLine, {p.names[t], took, count, all});
    // The last pair gets no estimate, and neither does a negative result from pairSecondsLeft.
    if (p.finished < static_cast<int>(p.reported.size()) && left >= 0.0)
      line += fillIn(kEstimateTail, {estimateText(left)});
    logLine(d, endOf(t), line);
  }
}

// The status line's text now; call with the lock held.
std::string statusText(const Display& d, std::int64_t now) {
  // This is the time since the current stage began, not since the run began.
  const std::string elapsed = elapsedText(seconds(now - d.stageBegan));
  if (!d.pairs) return d.stage + ": " + elapsed;
  const PairStage& p = *d.pairs;
  const std::vector<TaskLook> looks = lookAt(p);
  int finished = 0, loaded = 0;
  std::string running;
  for (std::size_t t = 0; t < looks.size(); ++t) {
    if (looks[t].state == TaskState::done || looks[t].state == TaskState::loaded) ++finished;
    if (looks[t].state == TaskState::loaded) ++loaded;
    if (looks[t].state != TaskState::running) continue;
    running += running.empty() ? kRunning : ", ";
    // Shows the iteration in progress, capped at K: with K = 20 and 3 done it shows "4/20", and
    // with 20 done it still shows "20/20".
    running += p.names[t] + " " + std::to_string(std::min(looks[t].iterations + 1, p.plan.K)) +
               "/" + std::to_string(p.plan.K);
  }
  // The running pairs last: a narrow terminal cuts them first.
  std::string text =
      fillIn(kPairsDone, {d.stage, std::to_string(finished), std::to_string(looks.size())});
  if (loaded > 0) text += fillIn(kPairsLoaded, {std::to_string(loaded)});
  text += ", " + elapsed;
  const double left = pairSecondsLeft(p.plan, looks, seconds(now));
  if (left >= 0.0 && finished < static_cast<int>(looks.size()))
    text += fillIn(kAboutLeft, {estimateText(left)});
  return text + running;
}

void tick(Display& d) {
  std::unique_lock<std::mutex> hold(d.lock);
  // `stopping` is checked after each wake, so finishProgress's notify ends the loop without one
  // more pass.
  while (!d.stopping) {
    d.wake.wait_for(hold, kTick);
    if (d.stopping) break;
    try {
      notePairsDone(d);
      const std::int64_t now = progressNow();
      // A line is drawn only on a terminal, for a named stage at least a second old, and at least
      // a second after the last draw; with 250 ms ticks that is about every 1000 to 1250 ms.
      if (d.terminal && !d.stage.empty() && now - d.stageBegan >= kDrawEvery &&
          now - d.lastDraw >= kDrawEvery) {
        showStatus(statusText(d, now));
        d.lastDraw = now;
      }
    } catch (const std::bad_alloc&) {
      // No memory for a line now: the next tick tries again, the run goes on.
    }
  }
}
}  // namespace

// Truncates to whole seconds: 59.9 gives "59 s", 125 gives "2 min 5 s", 3725 gives "1 h 02 min".
std::string elapsedText(double s) {
  const long n = static_cast<long>(s);
  char text[48];
  if (n < 60)
    std::snprintf(text, sizeof text, "%ld s", n);
  else if (n < 3600)
    std::snprintf(text, sizeof text, "%ld min %ld s", n / 60, n % 60);
  else
    std::snprintf(text, sizeof text, "%ld h %02ld min", n / 3600, n / 60 % 60);
  return text;
}

std::string estimateText(double s) {
  char text[48];
  // Below 90 s it rounds to the second, never under 1. Up to 600 s it rounds to ten seconds: 125
  // gives 13 tens, "2 min 10 s", and 180 gives "3 min". Up to 5400 s it rounds to minutes, and
  // beyond that to hours and minutes: 5430 gives "1 h 31 min".
  if (s < 90) {
    std::snprintf(text, sizeof text, "%ld s", std::max(1L, std::lround(s)));
  } else if (s < 600) {
    const long tens = std::lround(s / 10);
    if (tens % 6 == 0)
      std::snprintf(text, sizeof text, "%ld min", tens / 6);
    else
      std::snprintf(text, sizeof text, "%ld min %ld s", tens / 6, tens % 6 * 10);
  } else if (s < 5400) {
    std::snprintf(text, sizeof text, "%ld min", std::lround(s / 60));
  } else {
    const long minutes = std::lround(s / 60);
    std::snprintf(text, sizeof text, "%ld h %ld min", minutes / 60, minutes % 60);
  }
  return text;
}

void startProgress(const RunOptions& options) {
  Display& d = display();
  // A negative descriptor from launcherTerminal means there is no terminal to draw on.
  const int terminal = isatty(STDERR_FILENO) ? STDERR_FILENO : launcherTerminal();
  const bool onTerminal = terminal >= 0 && openStatusLine(terminal);
  // With neither a log nor a terminal, nothing is set up and no thread starts.
  if (options.logFile.empty() && !onTerminal) return;
  std::lock_guard<std::mutex> hold(d.lock);
  d.terminal = onTerminal;
  d.runBegan = progressNow();
  if (!options.logFile.empty()) {
    d.logFile = options.logFile;
    d.log = open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (d.log < 0) failInput(options.logFile, fillIn(kLogNotOpened, {std::strerror(errno)}));
    logLine(d, d.runBegan, fillIn(kStartedLine, {"tandrel " + options.commandLine}));
  }
  d.started = true;
  // The thread is started last, with the lock held, so its first pass sees every field set.
  d.ticker = std::thread(tick, std::ref(d));
}

void enterStage(const std::string& stage, const std::string& detail) {
  setRunStage(stage);
  Display& d = display();
  std::lock_guard<std::mutex> hold(d.lock);
  if (!d.started) return;
  // The previous stage's status line is erased before the new stage takes over.
  if (d.terminal) eraseStatus();
  d.stage = stage;
  d.stageBegan = progressNow();
  logLine(d, d.stageBegan, detail.empty() ? stage : stage + ": " + detail);
}

PairProgress* beginPairStage(const VecStr& spList, const std::vector<worklist>& workList,
                             const std::vector<int>& shown, int K, int threads, int ranks,
                             const std::string& store) {
  Display& d = display();
  std::lock_guard<std::mutex> hold(d.lock);
  // Without startProgress there is nothing to report into, so the caller gets no record.
  if (!d.started) return nullptr;
  auto p = std::make_unique<PairStage>(workList.size(), shown);
  // The plan's costs, ranks and names run parallel to `shown`, indexed as pairSecondsLeft and the
  // log lines expect.
  const std::vector<std::uint64_t> costs = taskCosts(workList);
  const std::vector<int> rankOf = ranksOfTasks(workList, ranks);
  for (int t : shown) {
    const worklist& task = workList[static_cast<std::size_t>(t)];
    p->plan.costs.push_back(costs[static_cast<std::size_t>(t)]);
    p->plan.rankOf.push_back(rankOf[static_cast<std::size_t>(t)]);
    p->names.push_back(spList[static_cast<std::size_t>(task.sp1)] + "-" +
                       spList[static_cast<std::size_t>(task.sp2)]);
  }
  p->plan.ranks = ranks;
  p->plan.threads = threads;
  p->plan.K = K;
  p->store = store;
  d.pairs = std::move(p);
  // The pointer stays valid until endPairStage resets `pairs`.
  return &d.pairs->progress;
}

void endPairStage() {
  Display& d = display();
  std::lock_guard<std::mutex> hold(d.lock);
  // A last pass logs the pairs that finished since the previous tick before the stage is dropped.
  notePairsDone(d);
  d.pairs.reset();
}

void finishProgress() {
  Display& d = display();
  std::unique_lock<std::mutex> hold(d.lock);
  if (!d.started) return;
  // The lock is released before the join because tick needs it to see `stopping` and return;
  // joining while holding it would never end.
  d.stopping = true;
  d.wake.notify_all();
  hold.unlock();
  d.ticker.join();
  hold.lock();
  if (d.terminal) eraseStatus();
  const std::int64_t now = progressNow();
  logLine(d, now, fillIn(kFinishedLine, {elapsedText(seconds(now - d.runBegan))}));
  if (d.log >= 0) close(d.log);
  d.log = -1;
  // Clearing `started` makes a second call, and any later stage calls, return at once.
  d.started = false;
}
