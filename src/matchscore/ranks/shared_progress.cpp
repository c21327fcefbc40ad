/*
 * Packs the state of a worker's tasks into a byte message (a header, then one fixed-size record
 * per task) and unpacks such messages into rank 0's record, with the sender's times moved onto the
 * local clock. A shipping thread sends a message every second while `running` holds, then a final
 * one marked last. A collecting thread polls for messages and stops once it has counted one last
 * message per worker. Headers and records are copied as raw bytes, so both ends need the same
 * struct layout.
 */
#include "matchscore/ranks/shared_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/ranks.h"

namespace {
constexpr auto kShipEvery = std::chrono::milliseconds(1000);
constexpr auto kPoll = std::chrono::milliseconds(20);

// The message: a header, then one record per task.
struct ProgressHeader {
  std::int64_t now = 0;  // the worker's progressNow() when it sent the message
  std::int32_t last = 0;
  std::int32_t count = 0;
};
struct ProgressRecord {
  std::int32_t task = 0, state = 0, iterations = 0, unused = 0;
  std::int64_t began = 0, firstIteration = 0, lastIteration = 0, ended = 0;
};

std::string packProgress(const PairProgress& progress, const std::vector<int>& tasks, bool last) {
  ProgressHeader header;
  header.now = progressNow();
  header.last = last ? 1 : 0;
  header.count = static_cast<std::int32_t>(tasks.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  for (int t : tasks) {
    const TaskProgress& task = progress.tasks[static_cast<std::size_t>(t)];
    ProgressRecord r;
    r.task = t;
    // Read with acquire, pairing with the release store of `state` in unpackProgress.
    r.state = task.state.load(std::memory_order_acquire);
    const std::uint64_t iterated = task.iterated.load(std::memory_order_relaxed);
    r.iterations = iterationsOf(iterated);
    r.lastIteration = lastIterationOf(iterated);
    r.began = task.began.load(std::memory_order_relaxed);
    r.firstIteration = task.firstIteration.load(std::memory_order_relaxed);
    r.ended = task.ended.load(std::memory_order_relaxed);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// Takes one message into `progress`; true when it was its sender's last.
bool unpackProgress(const std::string& bytes, PairProgress& progress) {
  ProgressHeader header;
  if (bytes.size() < sizeof header) return false;
  std::memcpy(&header, bytes.data(), sizeof header);
  // Example: local clock 5000 and header.now 3000 give a shift of 2000, so a record's began of
  // 2900 becomes 4900.
  const std::int64_t shift = progressNow() - header.now;  // the two clocks, the transfer aside
  // Bounded by the bytes actually present, so a short message yields only its whole records and is
  // never read past its end.
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(header.count),
                            (bytes.size() - sizeof header) / sizeof(ProgressRecord));
  for (std::size_t i = 0; i < count; ++i) {
    ProgressRecord r;
    std::memcpy(&r, bytes.data() + sizeof header + i * sizeof r, sizeof r);
    // A record naming a task outside this record is skipped.
    if (r.task < 0 || static_cast<std::size_t>(r.task) >= progress.tasks.size()) continue;
    TaskProgress& task = progress.tasks[static_cast<std::size_t>(r.task)];
    task.iterated.store(
        iteratedWord(r.iterations, std::max<std::int64_t>(r.lastIteration + shift, 0)),
        std::memory_order_relaxed);
    task.began.store(r.began + shift, std::memory_order_relaxed);
    task.firstIteration.store(r.firstIteration + shift, std::memory_order_relaxed);
    task.ended.store(r.ended + shift, std::memory_order_relaxed);
    // Stored last, with release, so a thread that acquires the new state also sees the times
    // stored above.
    task.state.store(r.state, std::memory_order_release);
  }
  return header.last != 0;
}
}  // namespace

std::thread startProgressShipping(const PairProgress& progress, std::vector<int> tasks,
                                  const std::atomic<bool>& running) {
  return std::thread([&progress, tasks = std::move(tasks), &running] {
    auto next = std::chrono::steady_clock::now();
    while (running.load(std::memory_order_acquire)) {
      // The first message goes out at once; after that, `next` steps by kShipEvery.
      if (std::chrono::steady_clock::now() >= next) {
        sendProgressToRoot(packProgress(progress, tasks, false));
        next += kShipEvery;
      }
      std::this_thread::sleep_for(kPoll);
    }
    // Sent after `running` falls; this last message is what lets the collector finish.
    sendProgressToRoot(packProgress(progress, tasks, true));
  });
}

std::thread startProgressCollecting(PairProgress& progress, int workers) {
  return std::thread([&progress, workers] {
    int lasts = 0;
    std::string bytes;
    // A message too short for a header unpacks as not-last, so it is never counted here.
    while (lasts < workers) {
      int sender = 0;
      if (!receiveProgress(sender, bytes)) {
        std::this_thread::sleep_for(kPoll);
        continue;
      }
      if (unpackProgress(bytes, progress)) ++lasts;
    }
  });
}
