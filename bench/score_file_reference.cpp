/*
 * Writes a match-score table as text lines of two identifiers and a score, and reads such a file
 * back into a PairTable one line at a time on one thread. The writer builds each line in the
 * sink's buffer and hands it over with lineDone. The reader maps identifiers to node numbers
 * through id2idx, stores each pair smaller node first, and calls finalizePairs once at the end.
 */
#include "score_file_reference.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/console.h"
#include "common/text_file.h"
#include "common/text_sink.h"

bool referenceWriteScores(const PairTable& matchScores, const VecStr& idList,
                          const std::string& file) {
  TextSink sink(file);
  if (!sink.isOpen()) return false;
  for (const PairEntry& e : matchScores.entries) {
    std::string& line = sink.text();
    line += idList[static_cast<std::size_t>(e.first)];
    line += ' ';
    line += idList[static_cast<std::size_t>(e.second)];
    line += ' ';
    // The standard library's "%.6g", as the program formatted every score before.
    char number[kRealChars];
    // to_chars with chars_format::general and precision 6 gives %.6g's text, e.g. 0.1234567
    // becomes 0.123457; the returned ptr marks the end of the digits, so only those bytes are
    // appended.
    line.append(
        number,
        std::to_chars(number, number + sizeof number, e.value, std::chars_format::general, 6).ptr);
    line += '\n';
    sink.lineDone();
  }
  return sink.close();
}

bool referenceReadScores(const std::string& file, const StrHash2Int& id2idx, int nodeCount,
                         PairTable& matchScores) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return false;
  char* line = nullptr;
  std::size_t capacity = 0;
  std::string lastFirst;
  int lastFirstNode = -1;
  bool ok = true;
  for (ssize_t got; ok && (got = getline(&line, &capacity, in)) >= 0;) {
    std::size_t length = static_cast<std::size_t>(got);
    if (length > 0 && line[length - 1] == '\n') --length;
    // A line longer than 198 characters ends the reading without setting ok to false, so the pairs
    // read so far are kept.
    if (length > 198) break;
    TokenScanner fields{std::string_view(line, length)};
    std::string_view a, b, s;
    // A line with no field is skipped; a line with fewer than three fields fails the read.
    if (!fields.next(a)) continue;
    if (fields.next(b)) fields.next(s);
    if (b.empty() || s.empty()) {
      ok = false;
      break;
    }
    // The first identifier is looked up again only when it differs from the previous line's.
    if (a != lastFirst) {
      const auto it = id2idx.find(std::string(a));
      if (it == id2idx.end()) {
        ok = false;
        break;
      }
      lastFirstNode = it->second;
      lastFirst.assign(a.data(), a.size());
    }
    const auto it = id2idx.find(std::string(b));
    double score = 0.0;
    if (it == id2idx.end() || !parseReal(s, score) || !std::isfinite(score)) {
      ok = false;
      break;
    }
    // With a1 = 0 and b2 = 3, the line "b2 a1 0.5" adds (0, 3, 0.5).
    const int na = lastFirstNode, nb = it->second;
    if (na < nb)
      addPair(matchScores, na, nb, score);
    else
      addPair(matchScores, nb, na, score);
  }
  std::free(line);
  std::fclose(in);
  // This runs even after a failed read, so the table is finalized with the lines before the bad
  // one.
  finalizePairs(matchScores, nodeCount);
  return ok;
}
