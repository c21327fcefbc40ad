// One line of the match-score file read into a table entry: "first second score", the
// identifiers in either order, tokens after the third ignored.
#pragma once

#include <string>
#include <string_view>

#include "common/id_table.h"
#include "common/pair_table.h"
#include "common/types.h"

enum class LineKind { blank, entry, bad };

// Reads lines into entries keyed (smaller, larger) dense index. Remembers the previous line's
// identifiers: a file this program wrote holds every partner of one node in a row, partners in
// identifier order, and such a line is read without splitting it into tokens first. One parser
// per thread; `idList` and `index` (its identifiers numbered by position) are only read.
class LineParser {
 public:
  LineParser(const VecStr& idList, const IdTable& index) : idList_(idList), index_(index) {}

  // Fills `entry` from a line, or `problem` (the cause, without the line number) when the
  // line stops the run.
  LineKind parse(std::string_view line, PairEntry& entry, std::string& problem);

 private:
  bool parseUsual(std::string_view line, PairEntry& entry);

  const VecStr& idList_;
  const IdTable& index_;
  int lastFirst_ = -1;
  int lastSecond_ = -1;
};
