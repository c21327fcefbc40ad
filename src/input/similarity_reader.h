// Reader of one similarity score file (X-Y.evals): "id_of_X id_of_Y score" per line.
#pragma once

#include <cstddef>
#include <string>

#include "common/pair_table.h"
#include "input/node_registry.h"

// Bytes of a file a reading thread takes at a time; tests pass small ones to put many piece
// boundaries in a small file.
constexpr std::size_t kSimilarityPieceBytes = std::size_t{1} << 20;

// Scoring form: registers the first column for `species1` and the second for `species2` and
// appends each score to `scores` under (load number of the smaller identifier, of the larger),
// in the order of the lines. Returns the number of lines read. A missing file contributes
// nothing; anything else at the path that is not a readable regular file stops the run. Lines
// of any length are read whole. Blank lines are skipped; a line with fewer than three fields or
// a score that is not a finite number stops the run with the file and the line number, as does
// an identifier of another species. The first such line of the file stops it, and identifiers
// are registered in the order the lines name them, however many threads read.
//
// `threadCount` threads read the file in pieces of `pieceBytes` bytes.
int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, PairTable& scores,
                        int threadCount = 1, std::size_t pieceBytes = kSimilarityPieceBytes);

// Names-only form: announces the file on standard error, then registers the identifiers only.
int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, int threadCount = 1,
                        std::size_t pieceBytes = kSimilarityPieceBytes);

// Quiet names-only form: registers the identifiers only and writes nothing unless it stops.
int readSimilarityNames(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, int threadCount = 1,
                        std::size_t pieceBytes = kSimilarityPieceBytes);
