#include "prepare/search_hits.h"

#include <algorithm>
#include <cmath>

#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr std::size_t kColumns = 12;
constexpr std::size_t kFirstCompaction = std::size_t{1} << 22;
constexpr const char* kCannotOpen = "cannot open the search output";

// Sorts the pairs of one file and keeps the best score of each pair, counting the others as
// repeats.
void compact(std::vector<Hit>& pairs, std::size_t& repeats) {
  std::sort(pairs.begin(), pairs.end(), [](const Hit& p, const Hit& q) {
    if (p.first != q.first) return p.first < q.first;
    if (p.second != q.second) return p.second < q.second;
    return p.score > q.score;
  });
  std::size_t kept = 0;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (kept > 0 && pairs[kept - 1].first == pairs[k].first &&
        pairs[kept - 1].second == pairs[k].second) {
      ++repeats;
      continue;
    }
    pairs[kept++] = pairs[k];
  }
  pairs.resize(kept);
}

}  // namespace

void readSearchHits(const VecStr& files, ScoreColumn scoreColumn, const ProteinTable& table,
                    SearchHits& hits) {
  hits = SearchHits{};
  const std::size_t speciesCount = table.species.size();
  hits.byFile.resize(speciesCount * speciesCount);
  std::vector<std::size_t> compactAt(hits.byFile.size(), kFirstCompaction);
  std::string_view line, col[kColumns];
  const std::size_t scoreIndex = scoreColumn == ScoreColumn::BitScore ? 11 : 10;
  const char* scoreName = scoreColumn == ScoreColumn::BitScore ? "bit score" : "E-value";

  for (const std::string& file : files) {
    LineReader in(file, LineReader::kPiece, Decoding::gzip);
    if (!in.isOpen()) failInput(file, kCannotOpen);
    // Damaged compressed data can garble a line before the damage shows: blame the damage.
    auto refuse = [&](const std::string& condition) {
      const std::string& damage = in.damageAhead();
      failInput(file, damage.empty() ? condition : damage);
    };
    std::size_t hitLines = 0;
    while (in.next(line)) {
      TokenScanner tokens{line};
      std::size_t count = 0;
      while (count < kColumns && tokens.next(col[count])) ++count;
      if (count == 0 || col[0][0] == '#') continue;
      ++hitLines;
      auto where = [&] { return "line " + std::to_string(in.lineNumber()) + ": "; };
      if (count < kColumns) refuse(where() + "expected 12 columns, found " + std::to_string(count));

      double value = 0.0;
      const std::string_view valueText = col[scoreIndex];
      if (!parseReal(valueText, value) || !std::isfinite(value))
        refuse(where() + scoreName + " '" + std::string(valueText) + "' is not a number");
      double score = value;
      if (scoreColumn == ScoreColumn::EValue) {
        if (value < 0.0) refuse(where() + "E-value " + std::string(valueText) + " is negative");
        score = value == 0.0 ? kZeroEValueScore : -std::log10(value);
      }

      if (col[0] == col[1]) {
        ++hits.selfHits;
        continue;
      }
      const std::uint32_t query = findHolder(table, col[0]), subject = findHolder(table, col[1]);
      if (query == ProteinTable::kNone || subject == ProteinTable::kNone) {
        const std::string_view unknown = query == ProteinTable::kNone ? col[0] : col[1];
        if (hits.unknownHits++ == 0)
          hits.firstUnknown = "'" + std::string(unknown) + "' at " + file + " line " +
                              std::to_string(in.lineNumber());
        if (hits.unknownIds.size() < kUnknownExamples &&
            std::find(hits.unknownIds.begin(), hits.unknownIds.end(), unknown) ==
                hits.unknownIds.end())
          hits.unknownIds.emplace_back(unknown);
        continue;
      }
      if (scoreColumn == ScoreColumn::EValue && value >= 1.0) {  // its score would be 0 or less
        ++hits.highEValues;
        continue;
      }

      for (std::uint32_t p = query; p != ProteinTable::kNone; p = table.nextHolder[p]) {
        for (std::uint32_t q = subject; q != ProteinTable::kNone; q = table.nextHolder[q]) {
          const std::uint32_t a = std::min(p, q), b = std::max(p, q);
          const std::size_t f = table.speciesOf[a] * speciesCount + table.speciesOf[b];
          std::vector<Hit>& pairs = hits.byFile[f];
          pairs.push_back(Hit{a, b, score});
          if (pairs.size() >= compactAt[f]) {  // repeats go before memory does
            compact(pairs, hits.repeats);
            compactAt[f] = std::max(compactAt[f], 2 * pairs.size());
          }
        }
      }
    }
    if (in.failed()) failInput(file, in.failure());
    hits.hitLines.push_back(hitLines);
  }
  for (std::vector<Hit>& pairs : hits.byFile) compact(pairs, hits.repeats);
}
