// The record a task's kept match scores travel in: from the task that keeps them to the pair
// store, to rank 0 and into the merge that builds the match-score table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/big_buffer.h"

// One task's kept match scores in key order: for every node c of the first species (local
// index), its partners' local indices in the second species, ascending, with their scores.
// 12 bytes a score; the merge into the match-score table reads it once, front to back.
struct TaskScores {
  std::vector<std::size_t> colStart;  // N1 + 1 offsets
  BigBuffer rows;                     // std::uint32_t per score
  BigBuffer values;                   // double per score
  std::size_t count = 0;
};

// Bytes a TaskScores of `count` scores over N1 first-species nodes holds.
inline std::uint64_t taskScoreBytes(std::size_t count, std::size_t N1) {
  return count * (sizeof(std::uint32_t) + sizeof(double)) + (N1 + 1) * sizeof(std::size_t);
}
