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

// Damaged compressed data can garble a line before the damage shows: blame the damage.
[[noreturn]] void refuseLine(LineReader& in, const std::string& file,
                             const std::string& condition) {
  const std::string& damage = in.damageAhead();
  failInput(file, damage.empty() ? condition : damage);
}

std::string lineText(const LineReader& in) {
  return "line " + std::to_string(in.lineNumber()) + ": ";
}

// The reading of every search file into one SearchHits.
struct HitReading {
  const ProteinTable& table;
  SearchHits& hits;
  ScoreColumn scoreColumn;
  std::vector<std::size_t> compactAt;  // per X-Y file: the size at which its pairs compact next

  std::size_t scoreIndex() const { return scoreColumn == ScoreColumn::BitScore ? 11 : 10; }
  const char* scoreName() const {
    return scoreColumn == ScoreColumn::BitScore ? "bit score" : "E-value";
  }
};

// The score of a hit line from the text of its score column (`value`: the number written
// there); stops the run on a value that is not a number or a negative E-value.
double lineScore(const HitReading& r, std::string_view valueText, LineReader& in,
                 const std::string& file, double& value) {
  if (!parseReal(valueText, value) || !std::isfinite(value))
    refuseLine(in, file,
               lineText(in) + r.scoreName() + " '" + std::string(valueText) + "' is not a number");
  if (r.scoreColumn == ScoreColumn::BitScore) return value;
  if (value < 0.0)
    refuseLine(in, file, lineText(in) + "E-value " + std::string(valueText) + " is negative");
  return value == 0.0 ? kZeroEValueScore : -std::log10(value);
}

// A hit with `unknown`, an identifier in no network: counted, the first one placed, the first
// few distinct ones kept as examples.
void noteUnknown(std::string_view unknown, const std::string& file, std::size_t lineNo,
                 SearchHits& hits) {
  if (hits.unknownHits++ == 0)
    hits.firstUnknown =
        "'" + std::string(unknown) + "' at " + file + " line " + std::to_string(lineNo);
  if (hits.unknownIds.size() < kUnknownExamples &&
      std::find(hits.unknownIds.begin(), hits.unknownIds.end(), unknown) == hits.unknownIds.end())
    hits.unknownIds.emplace_back(unknown);
}

// The pair of every holder of the query with every holder of the subject, in the file of their
// two species.
void addPairs(std::uint32_t query, std::uint32_t subject, double score, HitReading& r) {
  const ProteinTable& table = r.table;
  const std::size_t speciesCount = table.species.size();
  for (std::uint32_t p = query; p != ProteinTable::kNone; p = table.nextHolder[p]) {
    for (std::uint32_t q = subject; q != ProteinTable::kNone; q = table.nextHolder[q]) {
      const std::uint32_t a = std::min(p, q), b = std::max(p, q);
      const std::size_t f = table.speciesOf[a] * speciesCount + table.speciesOf[b];
      std::vector<Hit>& pairs = r.hits.byFile[f];
      pairs.push_back(Hit{a, b, score});
      if (pairs.size() >= r.compactAt[f]) {  // repeats go before memory does
        compact(pairs, r.hits.repeats);
        r.compactAt[f] = std::max(r.compactAt[f], 2 * pairs.size());
      }
    }
  }
}

void readHitFile(const std::string& file, HitReading& r) {
  LineReader in(file, LineReader::kPiece, Decoding::gzip);
  if (!in.isOpen()) failInput(file, kCannotOpen);
  std::string_view line, col[kColumns];
  std::size_t hitLines = 0;
  while (in.next(line)) {
    TokenScanner tokens{line};
    std::size_t count = 0;
    while (count < kColumns && tokens.next(col[count])) ++count;
    if (count == 0 || col[0][0] == '#') continue;
    ++hitLines;
    if (count < kColumns)
      refuseLine(in, file, lineText(in) + "expected 12 columns, found " + std::to_string(count));
    double value = 0.0;
    const double score = lineScore(r, col[r.scoreIndex()], in, file, value);

    if (col[0] == col[1]) {
      ++r.hits.selfHits;
      continue;
    }
    SearchIdRoute queryRoute, subjectRoute;
    const std::uint32_t query = resolveSearchId(r.table, col[0], queryRoute),
                        subject = resolveSearchId(r.table, col[1], subjectRoute);
    if (query == ProteinTable::kNone || subject == ProteinTable::kNone) {
      noteUnknown(query == ProteinTable::kNone ? col[0] : col[1], file, in.lineNumber(), r.hits);
      continue;
    }
    if (query == subject) {
      ++r.hits.selfHits;
      continue;
    }
    if (r.scoreColumn == ScoreColumn::EValue && value >= 1.0) {  // its score would be 0 or less
      ++r.hits.highEValues;
      continue;
    }
    ++r.hits.routes[r.table.speciesOf[query]][static_cast<std::size_t>(queryRoute)];
    ++r.hits.routes[r.table.speciesOf[subject]][static_cast<std::size_t>(subjectRoute)];
    addPairs(query, subject, score, r);
  }
  if (in.failed()) failInput(file, in.failure());
  r.hits.hitLines.push_back(hitLines);
}

}  // namespace

void readSearchHits(const VecStr& files, ScoreColumn scoreColumn, const ProteinTable& table,
                    SearchHits& hits) {
  hits = SearchHits{};
  const std::size_t speciesCount = table.species.size();
  hits.byFile.resize(speciesCount * speciesCount);
  hits.routes.resize(speciesCount);
  HitReading r{table, hits, scoreColumn,
               std::vector<std::size_t>(hits.byFile.size(), kFirstCompaction)};
  for (const std::string& file : files) readHitFile(file, r);
  for (std::vector<Hit>& pairs : hits.byFile) compact(pairs, hits.repeats);
}
