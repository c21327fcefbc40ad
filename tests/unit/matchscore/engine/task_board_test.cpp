#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "common/big_buffer.h"
#include "matchscore/engine/task_board.h"

namespace {
constexpr std::uint64_t kPage = 4096;
}  // namespace

TEST(TaskBoard, KeptBuffersCountUntilTakenOrDroppedForAReservation) {
  TaskBoard board(2, 10 * kPage);
  ASSERT_TRUE(board.reserve(6 * kPage));
  // Two buffers of the running task go to the board: its reservation shrinks by their size,
  // the budget still counts them.
  EXPECT_EQ(board.keepSpare(BigBuffer(4 * kPage)), 4 * kPage);
  EXPECT_EQ(board.keepSpare(BigBuffer(kPage)), kPage);
  EXPECT_EQ(board.reservedBytes(), kPage);
  board.release(kPage);

  // The smallest buffer large enough; the taker's reservation grows by what it has beyond.
  BigBuffer out;
  EXPECT_EQ(board.takeSpare(5 * kPage, out), 0u);
  EXPECT_EQ(out.bytes(), 0u);  // none large enough
  ASSERT_TRUE(board.reserve(3 * kPage));
  EXPECT_EQ(board.takeSpare(kPage / 2, out), kPage / 2);
  EXPECT_EQ(out.bytes(), kPage);
  EXPECT_EQ(board.reservedBytes(), 3 * kPage + kPage / 2);
  EXPECT_EQ(board.keepSpare(std::move(out)), kPage);
  board.release(2 * kPage + kPage / 2);
  EXPECT_EQ(board.reservedBytes(), 0u);

  // 5 pages kept: 6 more do not fit beside them, so they go and the reservation succeeds.
  ASSERT_TRUE(board.reserve(6 * kPage));
  EXPECT_EQ(board.takeSpare(kPage, out), 0u);
  EXPECT_EQ(out.bytes(), 0u);
  EXPECT_TRUE(board.reserve(4 * kPage));
  board.release(10 * kPage);
  // With nothing reserved but a kept buffer, a reservation above the budget fails at once.
  ASSERT_TRUE(board.reserve(2 * kPage));
  EXPECT_EQ(board.keepSpare(BigBuffer(2 * kPage)), 2 * kPage);
  EXPECT_FALSE(board.reserve(11 * kPage));
}

TEST(TaskBoard, ReservationsClaimTheKeptBuffersTheirTasksCanUse) {
  // Three kept buffers of 2 pages fill 6 of 10 pages; a task of 6 pages, two of them 2-page
  // buffers, fits by claiming two of them instead of freeing all three.
  TaskBoard board(2, 10 * kPage);
  ASSERT_TRUE(board.reserve(6 * kPage));
  for (int k = 0; k < 3; ++k) board.keepSpare(BigBuffer(2 * kPage));
  std::uint64_t reserved = 0;
  ASSERT_TRUE(board.reserve(6 * kPage, 2 * kPage, 2, 0, reserved));
  EXPECT_EQ(reserved, 6 * kPage);
  EXPECT_EQ(board.reservedBytes(), 6 * kPage);
  BigBuffer a, b, c;
  EXPECT_EQ(board.takeBuffer(0, 2 * kPage, a), 0u);  // a claim, charged in full already
  EXPECT_EQ(board.takeBuffer(0, 2 * kPage, b), 0u);
  EXPECT_EQ(board.takeBuffer(0, kPage, c), kPage);  // the third, kept: one page more
  EXPECT_EQ(board.reservedBytes(), 7 * kPage);
  EXPECT_EQ(board.keepClaims(0), 0u);
  const std::uint64_t kept =
      board.keepSpare(std::move(a)) + board.keepSpare(std::move(b)) + board.keepSpare(std::move(c));
  board.release(reserved + kPage - kept);
  EXPECT_EQ(board.reservedBytes(), 0u);
  // With all three kept, a task of three such buffers claims all; unused claims are kept again.
  ASSERT_TRUE(board.reserve(6 * kPage, 2 * kPage, 3, 1, reserved));
  EXPECT_EQ(reserved, 6 * kPage);
  EXPECT_EQ(board.keepClaims(1), 6 * kPage);
  EXPECT_EQ(board.reservedBytes(), 0u);

  // A buffer too small is freed; a larger one stands aside when new buffers fit without it.
  TaskBoard other(2, 10 * kPage);
  ASSERT_TRUE(other.reserve(9 * kPage));
  other.keepSpare(BigBuffer(kPage));
  other.keepSpare(BigBuffer(8 * kPage));
  other.release(0);
  ASSERT_TRUE(other.reserve(6 * kPage, 2 * kPage, 2, 0, reserved));
  EXPECT_EQ(reserved, 6 * kPage);
  BigBuffer left;
  EXPECT_EQ(other.takeSpare(kPage, left), 0u);
  EXPECT_EQ(left.bytes(), 0u);  // both went
}

TEST(TaskBoard, ATaskTakesTheClaimOfOneThatHasNotUsedItWhenNothingElseIsKept) {
  // Slot 0 claims two kept buffers, slot 1 one and maps its second; slot 1's step runs first
  // and takes one of slot 0's claims instead of a new buffer. The budget stays covered: slot
  // 0's reservation still counts the claim taken, for the buffer it maps in its place.
  TaskBoard board(2, 20 * kPage);
  ASSERT_TRUE(board.reserve(6 * kPage));
  for (int k = 0; k < 3; ++k) board.keepSpare(BigBuffer(2 * kPage));
  board.release(0);
  std::uint64_t r0 = 0, r1 = 0;
  ASSERT_TRUE(board.reserve(4 * kPage, 2 * kPage, 2, 0, r0));
  ASSERT_TRUE(board.reserve(4 * kPage, 2 * kPage, 2, 1, r1));
  EXPECT_EQ(board.reservedBytes(), 8 * kPage);
  BigBuffer x, y;
  EXPECT_EQ(board.takeBuffer(1, 2 * kPage, x), 0u);
  EXPECT_EQ(board.takeBuffer(1, 2 * kPage, y), 0u);
  EXPECT_EQ(y.bytes(), 2 * kPage);
  BigBuffer own, none;
  EXPECT_EQ(board.takeBuffer(0, 2 * kPage, own), 0u);
  EXPECT_EQ(own.bytes(), 2 * kPage);
  EXPECT_EQ(board.takeBuffer(0, 2 * kPage, none), 0u);
  EXPECT_EQ(none.bytes(), 0u);  // nothing left: the task maps a new one
  EXPECT_EQ(board.reservedBytes(), 8 * kPage);
}

TEST(TaskBoard, AThreadDoneWithItsTaskTakesChunksOfAnother) {
  // Chunk 0 waits until chunk 1 has run: the owner takes chunk 0 first, so only the thread
  // helping until the task finishes can run chunk 1.
  TaskBoard board(2, 10 * kPage);
  std::mutex lock;
  std::condition_variable done;
  std::vector<std::thread::id> ranBy(2);
  bool secondRan = false, waited = false;
  const ChunkWork work = [&](std::size_t c) {
    std::unique_lock<std::mutex> hold(lock);
    ranBy[c] = std::this_thread::get_id();
    if (c == 1) {
      secondRan = true;
      done.notify_all();
    } else {
      waited = done.wait_for(hold, std::chrono::seconds(30), [&] { return secondRan; });
    }
  };
  std::thread helper([&] { board.helpUntilFinished(1); });
  const std::thread::id helperId = helper.get_id();
  board.runChunks(0, 2, work);
  board.finishTask();
  helper.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(ranBy[0], std::this_thread::get_id());
  EXPECT_EQ(ranBy[1], helperId);
}
