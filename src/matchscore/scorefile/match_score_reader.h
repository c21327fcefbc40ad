// The match-score file: one "first second score" line per node pair, the interface between
// the computation and the clustering, so that a later run can skip the computation. This unit
// reads it; match_score_writer writes it.
#pragma once

#include <cstddef>
#include <string>

#include "common/pair_table.h"
#include "common/types.h"

// Bytes of the file a reading thread takes at a time. The default keeps a piece in the
// processor's cache; tests pass small ones to put many piece boundaries in a small file.
constexpr std::size_t kScorePieceBytes = std::size_t{1} << 20;

// Adds the scores of `file` to matchScores under (smaller, larger) dense index and finalizes
// it (a later line of the same pair wins). Lines of any length hold "id id score"; tokens after
// the third are ignored and blank lines are skipped. Stops the run when the file cannot be opened,
// is empty or begins with a blank or a tab, or when a line lacks a token, has a score that is not a
// number or names an identifier that is not in `idList` (the message names the file and the
// first such line), or when the file cannot be read to its end.
//
// `idList` holds distinct identifiers in ascending order (position i is dense index i). A regular
// file is read twice by `threadCount` threads in pieces of `pieceBytes` bytes: once to count its
// lines, so that the table gets its exact size, then to parse them into their places. Other files
// (a pipe) are read once, in order, on the calling thread.
void readMatchScoreFile(const std::string& file, const VecStr& idList, int threadCount,
                        PairTable& matchScores, std::size_t pieceBytes = kScorePieceBytes);
