// The intermediate files under Temp: the tables of the work list, written once per run, and
// the first and last matrix of every task. Nothing in the program reads them back; they are
// written without checks, so a missing Temp directory only means missing files.
#pragma once

#include <string>
#include <vector>

#include <cstddef>

#include "common/types.h"
#include "matchscore/work/prior.h"
#include "matchscore/work/worklist.h"

// Writes Temp/NameTable.txt, NoTable.txt, Worklist.txt, NumberTable.txt (numberTable at
// positions 0, 1, 3, 5, ...), Matrix0.txt (adjTables[0]) and Matrix<d>.txt for d = 1, 3, 5, ...
// With an empty work list NumberTable.txt and Matrix0.txt are written empty.
void WriteDynamicData(const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const VecInt& numberTable,
                      const std::vector<VecVecInt>& adjTables);

// Whether the working folder holds a Temp folder (the files above go nowhere without one).
bool hasTempFolder();

// Writes one line "row col value" per record, in list order.
void writematrix(const std::vector<matrix>& entries, const std::string& file);

// Writes, in the writematrix layout, every entry above `floor` of the rows x cols matrix M
// (column-major) column by column (rows ascending within a column), streaming from M instead
// of building the record list.
void writeMatrixAbove(const double* M, std::size_t rows, std::size_t cols, double floor,
                      const std::string& file);
