// How far the per-pair iteration is with each of its tasks, for a display that reads it from
// another thread while the tasks run.
//
// The computation writes it: a task's start, each finished iteration (one store, two after the
// first: the only cost in the iteration loop), its end, or its scores taken from a source
// instead. A reader takes the
// state first: a task's times are stored before the state that makes them meaningful.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class TaskState : int {
  waiting = 0,
  running = 1,
  done = 2,    // computed, its scores kept
  loaded = 3,  // its scores taken from the tasks' source (the pair store)
};

// The iterations finished and the moment the last of them did share one word (the count above
// kIteratedTimeBits bits of progressNow()), so that an iteration costs one store.
constexpr int kIteratedTimeBits = 40;
constexpr std::uint64_t kIteratedTimeMask = (std::uint64_t{1} << kIteratedTimeBits) - 1;

struct TaskProgress {
  std::atomic<int> state{static_cast<int>(TaskState::waiting)};
  std::atomic<std::uint64_t> iterated{0};  // see above
  // progressNow() at its start, at the end of its first iteration (which also converts the
  // iterate and, on a thread's first pair, touches fresh memory) and at its end.
  std::atomic<std::int64_t> began{0}, firstIteration{0}, ended{0};
};

struct PairProgress {
  explicit PairProgress(std::size_t tasks) : tasks(tasks) {}
  std::vector<TaskProgress> tasks;  // by position in the work list
};

// Milliseconds on the steady clock of this machine.
inline std::int64_t progressNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline TaskState taskState(const TaskProgress& task) {
  return static_cast<TaskState>(task.state.load(std::memory_order_acquire));
}

// The iterations a task finished, and progressNow() when the last of them did.
inline int iterationsOf(std::uint64_t iterated) {
  return static_cast<int>(iterated >> kIteratedTimeBits);
}
inline std::int64_t lastIterationOf(std::uint64_t iterated) {
  return static_cast<std::int64_t>(iterated & kIteratedTimeMask);
}
inline std::uint64_t iteratedWord(int iterations, std::int64_t when) {
  return static_cast<std::uint64_t>(iterations) << kIteratedTimeBits |
         (static_cast<std::uint64_t>(when) & kIteratedTimeMask);
}

// Marks task t begun (running) or ended (done) now; nothing without a record.
inline void noteTaskBegun(PairProgress* progress, int t) {
  if (!progress) return;
  TaskProgress& task = progress->tasks[static_cast<std::size_t>(t)];
  task.began.store(progressNow(), std::memory_order_relaxed);
  task.state.store(static_cast<int>(TaskState::running), std::memory_order_release);
}

inline void noteTaskEnded(PairProgress* progress, int t, TaskState state) {
  if (!progress) return;
  TaskProgress& task = progress->tasks[static_cast<std::size_t>(t)];
  const std::int64_t now = progressNow();
  if (state == TaskState::loaded) task.began.store(now, std::memory_order_relaxed);
  task.ended.store(now, std::memory_order_relaxed);
  task.state.store(static_cast<int>(state), std::memory_order_release);
}

// Task t has finished `iterations` iterations, the last one now.
inline void noteIterations(PairProgress* progress, int t, int iterations) {
  if (!progress) return;
  TaskProgress& task = progress->tasks[static_cast<std::size_t>(t)];
  const std::int64_t now = progressNow();
  if (iterations == 1) task.firstIteration.store(now, std::memory_order_relaxed);
  task.iterated.store(iteratedWord(iterations, now), std::memory_order_relaxed);
}
