/*
 * Tests BigBuffer: its memory starts zeroed, releasing from the front gives back only whole MiB
 * while later data stays, shrinking keeps the requested size, a move leaves the source at zero
 * bytes, and release or a zero size gives a null pointer.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>

#include "common/big_buffer.h"

namespace {
constexpr std::size_t kMiB = std::size_t{1} << 20;
}  // namespace

TEST(BigBuffer, MapsZeroedMemoryAndGivesItBackInPieces) {
  const std::size_t n = (3 * kMiB) / sizeof(double);
  BigBuffer b(n * sizeof(double));
  double* d = b.as<double>();
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(d[i], 0.0);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<double>(i);
  // Of kMiB + 100 bytes only the first full MiB is released, so the double at byte offset kMiB
  // keeps its value.
  b.releaseFront(kMiB + 100);  // the first whole MiB goes back
  EXPECT_EQ(d[n - 1], static_cast<double>(n - 1));
  EXPECT_EQ(d[kMiB / sizeof(double)], static_cast<double>(kMiB / sizeof(double)));
  b.shrink(2 * kMiB + 8);  // keeps the first 2 MiB and one double
  EXPECT_EQ(b.bytes(), 2 * kMiB + 8);
  EXPECT_EQ(d[2 * kMiB / sizeof(double)], static_cast<double>(2 * kMiB / sizeof(double)));
  BigBuffer moved(std::move(b));
  // After the move the source owns nothing, and the target holds the same address.
  EXPECT_EQ(b.bytes(), 0u);
  EXPECT_EQ(moved.as<double>(), d);
  moved.release();
  EXPECT_EQ(moved.as<double>(), nullptr);
  EXPECT_EQ(BigBuffer(0).as<double>(), nullptr);
}
