// Writing the match-score file: one "first second score" line per node pair, in key order, so
// that a later run can read it and skip the computation (see match_score_file.h).
#pragma once

#include <cstddef>
#include <string>

#include "common/pair_table.h"
#include "common/types.h"

// Entries a writing thread formats at a time. The default keeps a slice in the processor's
// cache; tests pass small ones to put many slice boundaries in a small table.
constexpr std::size_t kScoreSliceEntries = std::size_t{1} << 14;

// Writes every entry of the finalized matchScores in key order (= identifier order), as
// "<idList[first]> <idList[second]> <score, 6 significant digits>\n". `threadCount` threads
// format slices of `sliceEntries` entries, which go to the file in key order, so any thread
// count gives the same bytes. The file takes its name only once complete (see output_file.h):
// a file that cannot be created or written completely stops the run naming it, and leaves any
// earlier file of that name as it was. (The driver checks before the computation that the
// file can be created, so the first of these stops means the system changed meanwhile.)
void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file,
                    int threadCount, std::size_t sliceEntries = kScoreSliceEntries);
