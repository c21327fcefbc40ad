// What the threads of the per-pair region share besides the match scores: the panels of every
// running dense step and the chunks of every task's end (chunk_work.h), open to any thread that
// has nothing else to do, the memory budget that tasks reserve their buffers from, the dense
// buffers of finished steps kept for the next ones, and the request to stop the region.
//
// A thread with no task in a batch, done with its task or waiting for memory takes panels of
// other tasks' steps, so a batch with fewer running tasks than threads still keeps every
// thread busy. Panels and chunks give the same bytes whichever thread computes them.
// Everything here is guarded by one mutex; panel work runs outside it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/big_buffer.h"
#include "common/chunk_work.h"

struct DenseStep;

class TaskBoard {
 public:
  // `threads` slots for running steps; `budget` bytes for task buffers and gathered scores.
  TaskBoard(int threads, std::uint64_t budget);

  // Runs one phase (1 or 2) of `step` of the thread owning `slot`: opens its panels to every
  // thread, works on them (and on others' panels while its own are all taken) and returns
  // when all are done, with the summed non-zero count of phase two. After stop() it returns
  // once the panels already taken are done.
  unsigned long long runPhase(int slot, const DenseStep& step, int phase, bool lastStep);
  // The same for `chunks` chunks of `work` (see chunk_work.h): a ChunkRunner of the task of
  // `slot`. After stop() some chunks may not have run.
  void runChunks(int slot, std::size_t chunks, const ChunkWork& work);

  // Reserves `bytes` of the budget, helping other tasks while it must wait for running tasks
  // to release theirs. False (nothing reserved) when it cannot fit even with nothing else
  // reserved, or after stop().
  bool reserve(std::uint64_t bytes);
  // The same for the task of `slot` with `count` buffers of `bufferBytes` each among its
  // `bytes`: kept buffers large enough (the smallest first, at most `count`) become its claims
  // and stand for that many of them, charged at their own size, so that a family whose pairs
  // fill the budget reuses its buffers instead of freeing them for the next reservation.
  // `reserved` receives the bytes reserved in all, to be released when the task is done.
  bool reserve(std::uint64_t bytes, std::size_t bufferBytes, int count, int slot,
               std::uint64_t& reserved);
  void release(std::uint64_t bytes);
  // Gathered match scores: charged against the budget until released (scores sent to
  // another rank); on rank 0 they stay for good.
  void chargeScores(std::uint64_t bytes);
  void releaseScores(std::uint64_t bytes);
  std::uint64_t budget() const { return budget_; }

  // Panel buffers of finished steps, kept for later steps of the same or a smaller size: the
  // first touch of new pages costs several times the writes of a whole step, on some virtual
  // machines tens of times. Kept buffers count against the budget until taken again; a
  // reservation that does not fit frees them first.
  //
  // Moves the smallest kept buffer of at least `bytes` into `out` (left as it is when none is
  // kept) and returns what it holds beyond `bytes`: the taker's reservation, which counted
  // `bytes` for it, grows by that much.
  std::uint64_t takeSpare(std::size_t bytes, BigBuffer& out);
  // A buffer of at least `bytes` for the task of `slot`, which counted `bytes` for it: the
  // smallest of its own claims (already charged in full: returns 0), else as takeSpare, else
  // the smallest claim of a task that has not used it yet (tasks need their buffers in the
  // order they go dense, not in that of their reservations); that task maps a new buffer,
  // counted in its reservation, if it needs one later. `out` stays empty when none fits.
  std::uint64_t takeBuffer(int slot, std::size_t bytes, BigBuffer& out);
  // Keeps the claims the task of `slot` did not use; returns their bytes, by which its
  // reservation shrinks.
  std::uint64_t keepClaims(int slot);
  // Keeps `buffer`, part of the caller's reservation, which shrinks by its size (returned).
  std::uint64_t keepSpare(BigBuffer&& buffer);
  // Frees every kept buffer.
  void dropSpares();
  // Bytes of gathered scores and of reservations (a snapshot).
  std::uint64_t scoreBytes();
  std::uint64_t reservedBytes();

  // Counts a finished task (processed, failed or abandoned).
  void finishTask();
  // Helps running steps until `tasks` tasks have finished in all, or stop().
  void helpUntilFinished(int tasks);

  // Asks every thread to stop; the first message is kept. Safe from any thread.
  void stop(const std::string& message);
  bool stopped();
  std::string stopMessage();

 private:
  struct Slot {
    const DenseStep* step = nullptr;
    const ChunkWork* work = nullptr;
    int phase = 0;  // 0 while no panels are open; 1 and 2 a step's phases, 3 chunks of work
    bool lastStep = false;
    std::size_t total = 0, next = 0, done = 0;
    unsigned long long nonzero = 0;
  };
  // Takes an open panel, the owner's own first; false when none is open.
  bool takePanel(int preferred, int& slot, std::size_t& panel, Slot& copy);
  // Works the panel taken (the lock is released meanwhile).
  void workPanel(std::unique_lock<std::mutex>& hold, int slot, std::size_t panel, const Slot& copy);
  // Takes and works one panel, or waits for a change; call with the lock held.
  void helpOnce(std::unique_lock<std::mutex>& hold, int preferred);
  // Opens the panels set up in the slot's record and works them (and others) until all are
  // done; returns the summed non-zero count.
  unsigned long long runOpen(std::unique_lock<std::mutex>& hold, int slot);
  // Bytes of the kept buffers (a handful: at most two a thread); call with the lock held.
  std::uint64_t spareBytes() const;

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::uint64_t budget_;
  std::uint64_t reserved_ = 0, scores_ = 0;
  std::vector<BigBuffer> spares_;
  std::vector<std::vector<BigBuffer>> claims_;  // per slot, kept buffers its task reserved
  int finished_ = 0;
  bool stopped_ = false;
  std::string message_;
};
