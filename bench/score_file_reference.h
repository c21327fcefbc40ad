// The plain match-score file writer and reader the program's parallel ones replace: one
// thread, a line at a time, the table grown by appending and sorted at the end. Kept to
// compare speed, memory and results with the program's.
#pragma once

#include <string>

#include "common/pair_table.h"
#include "common/types.h"

// Same bytes as writeOutScores (false when the file cannot be written completely).
bool referenceWriteScores(const PairTable& matchScores, const VecStr& idList,
                          const std::string& file);

// Same table as readMatchScoreFile for a readable file (false on a bad line or no file).
bool referenceReadScores(const std::string& file, const StrHash2Int& id2idx, int nodeCount,
                         PairTable& matchScores);
