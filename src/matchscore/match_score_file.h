// The match-score file: one "first second score" line per node pair, the interface between
// the computation and the clustering, so that a later run can skip the computation.
#pragma once

#include <cstddef>
#include <string>

#include "common/pair_table.h"
#include "common/types.h"

// Entries a writing thread formats at a time, and bytes of the file a reading thread takes at
// a time. The defaults keep a piece in the processor's cache; tests pass small ones to put many
// piece boundaries in a small file.
constexpr std::size_t kScoreSliceEntries = std::size_t{1} << 14;
constexpr std::size_t kScorePieceBytes = std::size_t{1} << 20;

// Writes every entry of the finalized matchScores in key order (= identifier order), as
// "<idList[first]> <idList[second]> <score, 6 significant digits>\n". `threadCount` threads
// format slices of `sliceEntries` entries, which go to the file in key order, so any thread
// count gives the same bytes. The file takes its name only once complete (see output_file.h):
// a file that cannot be created or written completely stops the run naming it, and leaves any
// earlier file of that name as it was. (The driver checks before the computation that the
// file can be created, so the first of these stops means the system changed meanwhile.)
void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file,
                    int threadCount, std::size_t sliceEntries = kScoreSliceEntries);

// Adds the scores of `file` to matchScores under (smaller, larger) dense index and finalizes
// it (a later line of the same pair wins). Lines of any length hold "id id score"; tokens after
// the third are ignored and blank lines are skipped. Stops the run when the file cannot be opened,
// is empty or begins with a blank or a tab, or when a line lacks a token, has a score that is not a
// number or names an identifier that `id2idx` does not know (the message names the file and the
// first such line), or when the file cannot be read to its end.
//
// `idList[i]` must be the identifier that id2idx maps to i. A regular file is read twice by
// `threadCount` threads in pieces of `pieceBytes` bytes: once to count its lines, so that the
// table gets its exact size, then to parse them into their places. Other files (a pipe) are
// read once, in order, on the calling thread.
void readMatchScoreFile(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx,
                        int threadCount, PairTable& matchScores,
                        std::size_t pieceBytes = kScorePieceBytes);
