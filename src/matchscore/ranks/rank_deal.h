// Which rank computes which species pair. Every rank works the deal out from the work list
// alone, before any work starts: no messages are needed, every rank writes its own tasks'
// Temp files, and rank 0 knows whose scores to expect.
//
// Pairs are dealt largest first, each to the rank with the least estimated work so far (the
// lowest such rank on a tie). Pair costs differ a hundredfold between proteomes of a few
// thousand and of forty thousand proteins; a deal that ignored them would leave the ranks
// that drew the large pairs working long after the others.
#pragma once

#include <cstdint>
#include <vector>

#include "matchscore/work/worklist.h"

// The estimated work of each task, in multiply-adds of one dense step: N1 * nnz(B) +
// N2 * nnz(A), plus kCellCost for every node pair (the step writes each entry of both panel
// buffers, which costs about as much as that many multiply-adds from the caches).
constexpr std::uint64_t kCellCost = 8;
std::vector<std::uint64_t> taskCosts(const std::vector<worklist>& workList);

// The rank of every task when `ranks` ranks share the work list.
std::vector<int> ranksOfTasks(const std::vector<worklist>& workList, int ranks);

// The tasks (positions in workList) that rank `rank` of `ranks` computes, in work-list order.
std::vector<int> tasksOfRank(const std::vector<worklist>& workList, int rank, int ranks);
