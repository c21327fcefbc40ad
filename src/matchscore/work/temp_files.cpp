/*
 * Writes the run's intermediate text files under Temp through TextSink, which each writer fills
 * line by line. WriteDynamicData records the tables that buildWorkList keeps, while writematrix
 * and writeMatrixAbove each write one task matrix as lines of "row col value". Integers are
 * written with std::to_string and values with appendReal, so all the files use one number format.
 */
#include "matchscore/work/temp_files.h"

#include <sys/stat.h>

#include <cstdio>

#include "common/console.h"
#include "common/text_sink.h"

namespace {
constexpr const char* kNameTable = "Temp/NameTable.txt";
constexpr const char* kNoTable = "Temp/NoTable.txt";
constexpr const char* kWorklistFile = "Temp/Worklist.txt";
constexpr const char* kNumberTable = "Temp/NumberTable.txt";
constexpr const char* kMatrixFile = "Temp/Matrix%d.txt";

// Each line is the local index followed by its neighbours, each number followed by a space, so a
// node with no neighbours gives "r " alone.
void writeAdjacency(const VecVecInt& adj, const std::string& file) {
  TextSink sink(file);
  for (std::size_t r = 0; r < adj.size(); ++r) {
    std::string& s = sink.text();
    s += std::to_string(r);
    s += ' ';
    for (int k : adj[r]) {
      s += std::to_string(k);
      s += ' ';
    }
    s += '\n';
    sink.lineDone();
  }
}

void appendEntry(std::string& s, int row, int col, double value) {
  s += std::to_string(row);
  s += ' ';
  s += std::to_string(col);
  s += ' ';
  appendReal(s, value);
  s += '\n';
}

// d is cast to int to match the %d in the pattern.
std::string matrixFileName(std::size_t d) {
  char name[64];
  std::snprintf(name, sizeof name, kMatrixFile, static_cast<int>(d));
  return name;
}
}  // namespace

void WriteDynamicData(const VecStr& spList, const VecStr& idList,
                      const std::vector<worklist>& workList, const VecInt& numberTable,
                      const std::vector<VecVecInt>& adjTables) {
  {
    TextSink sink(kNameTable);
    for (const std::string& sp : spList) sink.text() += sp + '\n';
  }
  {
    TextSink sink(kNoTable);
    for (const std::string& id : idList) {
      sink.text() += id;
      sink.text() += '\n';
      sink.lineDone();
    }
  }
  {
    TextSink sink(kWorklistFile);
    for (std::size_t t = 0; t < workList.size(); ++t) {
      const worklist& w = workList[t];
      sink.text() += std::to_string(t) + ' ' + std::to_string(w.sp1) + ' ' + std::to_string(w.sp2) +
                     ' ' + std::to_string(w.numNodes1) + ' ' + std::to_string(w.numNodes2) + ' ' +
                     std::to_string(w.numLinkedNodes1) + ' ' + std::to_string(w.numLinkedNodes2) +
                     '\n';
    }
  }
  {
    // Position 0 and every odd position: each species once, in spList order.
    TextSink sink(kNumberTable);
    // numberTable holds N1 and N2 of every task with i = 0, so species 0 comes back at every even
    // position. For spList A, B, C it holds NA, NB, NA, NC, and positions 0, 1 and 3 give NA, NB,
    // NC.
    for (std::size_t d = 0; d < numberTable.size(); d += (d == 0 ? 1 : 2))
      sink.text() += std::to_string(numberTable[d]) + '\n';
  }
  // adjTables is paired the same way, so index 0 and the odd indices give each species once; an
  // empty adjTables still gives an empty Matrix0 file.
  writeAdjacency(adjTables.empty() ? VecVecInt() : adjTables[0], matrixFileName(0));
  for (std::size_t d = 1; d < adjTables.size(); d += 2)
    writeAdjacency(adjTables[d], matrixFileName(d));
}

bool hasTempFolder() {
  struct stat info;
  return stat("Temp", &info) == 0 && S_ISDIR(info.st_mode);
}

void writematrix(const std::vector<matrix>& entries, const std::string& file) {
  TextSink sink(file);
  if (!sink.isOpen()) return;  // no Temp directory: nothing to format
  for (const matrix& m : entries) {
    appendEntry(sink.text(), m.row, m.col, m.value);
    sink.lineDone();
  }
}

void writeMatrixAbove(const double* M, std::size_t rows, std::size_t cols, double floor,
                      const std::string& file) {
  TextSink sink(file);
  if (!sink.isOpen()) return;
  for (std::size_t u = 0; u < cols; ++u) {
    // M is column-major: column u starts u * rows values in, and entry (j, u) is its j-th value.
    const double* column = M + u * rows;
    for (std::size_t j = 0; j < rows; ++j) {
      // The test is a negated greater-than, so a NaN entry (every comparison with it is false) is
      // skipped along with the entries at or below floor.
      if (!(column[j] > floor)) continue;
      appendEntry(sink.text(), static_cast<int>(j), static_cast<int>(u), column[j]);
      sink.lineDone();
    }
  }
}
