#include <gtest/gtest.h>

#include <vector>

#include "common/big_buffer.h"
#include "matchscore/task_board.h"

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
  std::vector<BigBuffer> claimed;
  std::uint64_t reserved = 0;
  ASSERT_TRUE(board.reserve(6 * kPage, 2 * kPage, 2, claimed, reserved));
  EXPECT_EQ(claimed.size(), 2u);
  EXPECT_EQ(reserved, 6 * kPage);
  EXPECT_EQ(board.reservedBytes(), 6 * kPage);
  for (BigBuffer& b : claimed) board.keepSpare(std::move(b));
  board.release(reserved - 4 * kPage);
  EXPECT_EQ(board.reservedBytes(), 0u);
  // The third stayed kept: with the two given back, a task of three such buffers claims all.
  claimed.clear();
  ASSERT_TRUE(board.reserve(6 * kPage, 2 * kPage, 3, claimed, reserved));
  EXPECT_EQ(claimed.size(), 3u);
  EXPECT_EQ(reserved, 6 * kPage);

  // A buffer too small is freed; a larger one stands aside when new buffers fit without it.
  TaskBoard other(2, 10 * kPage);
  ASSERT_TRUE(other.reserve(9 * kPage));
  other.keepSpare(BigBuffer(kPage));
  other.keepSpare(BigBuffer(8 * kPage));
  other.release(0);
  claimed.clear();
  ASSERT_TRUE(other.reserve(6 * kPage, 2 * kPage, 2, claimed, reserved));
  EXPECT_TRUE(claimed.empty());
  EXPECT_EQ(reserved, 6 * kPage);
  BigBuffer left;
  EXPECT_EQ(other.takeSpare(kPage, left), 0u);
  EXPECT_EQ(left.bytes(), 0u);  // both went
}
