/*
 * Keeps one record per thread of the panels or chunks it has opened, and a memory account that
 * sets reservations, gathered scores and kept buffers against one budget. An owner fills its slot
 * in runPhase or runChunks, then runOpen hands panels to whichever thread calls takePanel;
 * workPanel runs each panel outside the mutex and reports back under it. Any thread that must wait
 * (for panels, memory or other tasks) calls helpOnce, which either works a panel or sleeps on
 * changed_. Every method that frees memory, finishes work or stops notifies changed_, so such
 * waiters look again.
 */
#include "matchscore/engine/task_board.h"

#include <algorithm>
#include <functional>

#include "matchscore/kernel/dense_step.h"

// A thread count of zero or less still gets one slot; claims_ holds one list per slot.
TaskBoard::TaskBoard(int threads, std::uint64_t budget)
    : slots_(static_cast<std::size_t>(threads > 0 ? threads : 1)),
      budget_(budget),
      claims_(slots_.size()) {}

namespace {
// The position of the smallest buffer of `pool` holding at least `bytes`; pool.size() if none.
std::size_t smallestFit(const std::vector<BigBuffer>& pool, std::size_t bytes) {
  // pool.size() marks "none found"; the strict < keeps the earlier of two equal sizes.
  std::size_t best = pool.size();
  for (std::size_t k = 0; k < pool.size(); ++k)
    if (pool[k].bytes() >= bytes && (best == pool.size() || pool[k].bytes() < pool[best].bytes()))
      best = k;
  return best;
}

BigBuffer takeAt(std::vector<BigBuffer>& pool, std::size_t k) {
  BigBuffer out = std::move(pool[k]);
  // Erasing shifts later buffers down, so positions found before this call no longer hold.
  pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
  return out;
}
}  // namespace

// The search starts at `preferred` and wraps: with 4 slots and preferred 2 it tries 2, 3, 0, 1.
bool TaskBoard::takePanel(int preferred, int& slot, std::size_t& panel, Slot& copy) {
  const int n = static_cast<int>(slots_.size());
  for (int k = 0; k < n; ++k) {
    const int s = (preferred + k) % n;
    Slot& open = slots_[static_cast<std::size_t>(s)];
    // Phase 0 means nothing is open; next >= total means every panel has been handed out.
    if (open.phase == 0 || open.next >= open.total) continue;
    slot = s;
    panel = open.next++;
    copy = open;
    return true;
  }
  return false;
}

void TaskBoard::workPanel(std::unique_lock<std::mutex>& hold, int slot, std::size_t panel,
                          const Slot& copy) {
  // The step stays alive while unlocked because its owner waits in runOpen until done reaches
  // total.
  hold.unlock();
  unsigned long long count = 0;
  if (copy.phase == 1)
    runPhaseOne(*copy.step, panel);
  else if (copy.phase == 2)
    count = runPhaseTwo(*copy.step, panel, copy.lastStep);
  else
    (*copy.work)(panel);
  hold.lock();
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.nonzero += count;
  // Wakes the owner once its last panel is back, or, after stop(), once every panel handed out is
  // back.
  if (++s.done == s.total || (stopped_ && s.done == s.next)) changed_.notify_all();
}

void TaskBoard::helpOnce(std::unique_lock<std::mutex>& hold, int preferred) {
  int slot = 0;
  std::size_t panel = 0;
  Slot copy;
  // After stop() or with nothing open, the thread sleeps until some notify_all.
  if (!stopped_ && takePanel(preferred, slot, panel, copy))
    workPanel(hold, slot, panel, copy);
  else
    changed_.wait(hold);
}

unsigned long long TaskBoard::runPhase(int slot, const DenseStep& step, int phase, bool lastStep) {
  std::unique_lock<std::mutex> hold(lock_);
  Slot& own = slots_[static_cast<std::size_t>(slot)];
  own.step = &step;
  own.phase = phase;
  own.lastStep = lastStep;
  // total is set before runOpen opens the slot, so takePanel never sees a stale count.
  own.total = phase == 1 ? phaseOnePanels(step) : phaseTwoPanels(step);
  return runOpen(hold, slot);
}

void TaskBoard::runChunks(int slot, std::size_t chunks, const ChunkWork& work) {
  std::unique_lock<std::mutex> hold(lock_);
  Slot& own = slots_[static_cast<std::size_t>(slot)];
  own.work = &work;
  own.phase = 3;
  own.total = chunks;
  runOpen(hold, slot);
}

unsigned long long TaskBoard::runOpen(std::unique_lock<std::mutex>& hold, int slot) {
  Slot& own = slots_[static_cast<std::size_t>(slot)];
  // Counters are reset under the lock before the notify, so helpers woken by it see fresh panels.
  own.next = own.done = 0;
  own.nonzero = 0;
  changed_.notify_all();
  while (own.done < own.total) {
    if (stopped_) {
      own.total = own.next;  // hand out nothing more; wait for the panels taken
      if (own.done == own.total) break;
      changed_.wait(hold);
      continue;
    }
    // Passing its own slot as preferred makes the owner work its own panels before others'.
    helpOnce(hold, slot);
  }
  // With phase 0 takePanel skips this slot until the next runPhase or runChunks.
  own.phase = 0;
  own.step = nullptr;
  own.work = nullptr;
  return own.nonzero;
}

std::uint64_t TaskBoard::spareBytes() const {
  std::uint64_t bytes = 0;
  for (const BigBuffer& b : spares_) bytes += b.bytes();
  return bytes;
}

bool TaskBoard::reserve(std::uint64_t bytes) {
  std::uint64_t reserved = 0;
  return reserve(bytes, 0, 0, 0, reserved);
}

bool TaskBoard::reserve(std::uint64_t bytes, std::size_t bufferBytes, int count, int slot,
                        std::uint64_t& reserved) {
  std::vector<BigBuffer>& claimed = claims_[static_cast<std::size_t>(slot)];
  std::unique_lock<std::mutex> hold(lock_);
  while (!stopped_) {
    // The kept buffers the task would claim: already counted, they cover part of `bytes`.
    std::vector<std::size_t> fit;
    for (std::size_t k = 0; k < spares_.size(); ++k)
      if (spares_[k].bytes() >= bufferBytes) fit.push_back(k);
    std::sort(fit.begin(), fit.end(), [&](std::size_t a, std::size_t b) {
      return spares_[a].bytes() < spares_[b].bytes();
    });
    fit.resize(std::min(fit.size(), static_cast<std::size_t>(std::max(count, 0))));
    // Example: bytes 100, bufferBytes 30, count 2, spares of 40, 35 and 20 bytes: fit holds the 35
    // and 40, rest is 100 - 60 = 40. Kept buffers are already in spareBytes(), so only rest is
    // added to the check. On success claimedBytes is 75 and 115 is reserved.
    const std::uint64_t rest = bytes - std::min<std::uint64_t>(bytes, fit.size() * bufferBytes);
    if (reserved_ + scores_ + spareBytes() + rest <= budget_) {
      // Erasing the highest position first keeps the lower positions in fit valid.
      std::sort(fit.begin(), fit.end(), std::greater<std::size_t>());  // erase from the back
      std::uint64_t claimedBytes = 0;
      for (std::size_t k : fit) {
        claimedBytes += spares_[k].bytes();
        claimed.push_back(std::move(spares_[k]));
        spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(k));
      }
      reserved_ += rest + claimedBytes;
      reserved = rest + claimedBytes;
      return true;
    }
    // Kept buffers the task cannot use go first.
    if (spares_.size() > fit.size()) {
      std::vector<BigBuffer> keep;
      for (std::size_t k : fit) keep.push_back(std::move(spares_[k]));
      spares_ = std::move(keep);
      continue;
    }
    // Buffers larger than the task's may stand in the way where new ones would fit.
    if (!spares_.empty() && reserved_ + scores_ + bytes <= budget_) {
      spares_.clear();
      continue;
    }
    // Only running tasks give memory back; with none, waiting would never end.
    if (reserved_ == 0) return false;
    // Works someone's panel or waits for a release, then retries.
    helpOnce(hold, 0);
  }
  return false;
}

void TaskBoard::release(std::uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  reserved_ -= bytes;
  changed_.notify_all();
}

std::uint64_t TaskBoard::takeSpare(std::size_t bytes, BigBuffer& out) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::size_t best = smallestFit(spares_, bytes);
  if (best == spares_.size()) return 0;
  out = takeAt(spares_, best);
  // Example: a request of 100 bytes served by a 128-byte buffer grows reserved_ by 28, which is
  // also returned.
  reserved_ += out.bytes() - bytes;
  return out.bytes() - bytes;
}

std::uint64_t TaskBoard::takeBuffer(int slot, std::size_t bytes, BigBuffer& out) {
  std::vector<BigBuffer>& own = claims_[static_cast<std::size_t>(slot)];
  {
    std::lock_guard<std::mutex> hold(lock_);
    const std::size_t k = smallestFit(own, bytes);
    if (k < own.size()) {
      out = takeAt(own, k);
      return 0;
    }
  }
  // takeSpare takes the mutex itself, which is why the scope above ends first.
  if (const std::uint64_t more = takeSpare(bytes, out); out.bytes() > 0) return more;
  std::lock_guard<std::mutex> hold(lock_);
  for (std::vector<BigBuffer>& other : claims_) {
    const std::size_t k = smallestFit(other, bytes);
    if (k == other.size()) continue;
    // Its owner's reservation still counts it in full, so the taker's grows by the excess.
    out = takeAt(other, k);
    reserved_ += out.bytes() - bytes;
    return out.bytes() - bytes;
  }
  return 0;
}

std::uint64_t TaskBoard::keepClaims(int slot) {
  std::lock_guard<std::mutex> hold(lock_);
  std::uint64_t bytes = 0;
  for (BigBuffer& b : claims_[static_cast<std::size_t>(slot)]) {
    bytes += b.bytes();
    spares_.push_back(std::move(b));
  }
  claims_[static_cast<std::size_t>(slot)].clear();
  // The buffers leave the task's reservation but still count against the budget as spares.
  reserved_ -= bytes;
  changed_.notify_all();
  return bytes;
}

std::uint64_t TaskBoard::keepSpare(BigBuffer&& buffer) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::uint64_t bytes = buffer.bytes();
  // An empty buffer is neither kept nor subtracted.
  if (bytes == 0) return 0;
  reserved_ -= bytes;
  spares_.push_back(std::move(buffer));
  return bytes;
}

void TaskBoard::dropSpares() {
  std::lock_guard<std::mutex> hold(lock_);
  spares_.clear();
  changed_.notify_all();
}

void TaskBoard::chargeScores(std::uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  scores_ += bytes;
}

void TaskBoard::releaseScores(std::uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  scores_ -= bytes;
  changed_.notify_all();
}

std::uint64_t TaskBoard::scoreBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return scores_;
}

std::uint64_t TaskBoard::reservedBytes() {
  std::lock_guard<std::mutex> hold(lock_);
  return reserved_;
}

void TaskBoard::finishTask() {
  std::lock_guard<std::mutex> hold(lock_);
  ++finished_;
  changed_.notify_all();
}

// Returns early after stop() even when fewer than `tasks` have finished.
void TaskBoard::helpUntilFinished(int tasks) {
  std::unique_lock<std::mutex> hold(lock_);
  while (finished_ < tasks && !stopped_) helpOnce(hold, 0);
}

void TaskBoard::stop(const std::string& message) {
  std::lock_guard<std::mutex> hold(lock_);
  // Later calls still set stopped_ and wake waiters but keep the first message.
  if (!stopped_) message_ = message;
  stopped_ = true;
  changed_.notify_all();
}

bool TaskBoard::stopped() {
  std::lock_guard<std::mutex> hold(lock_);
  return stopped_;
}

std::string TaskBoard::stopMessage() {
  std::lock_guard<std::mutex> hold(lock_);
  return message_;
}
