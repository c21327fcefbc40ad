#include "matchscore/match_score_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/console.h"
#include "common/fail.h"
#include "common/text_file.h"
#include "common/text_sink.h"

namespace {
constexpr const char* kNotExist = "The match score file is not exist~!!!\n";
constexpr const char* kEmpty = "The match score file is empty~!!!\n";
constexpr const char* kWriteFailed = "could not be written completely";
constexpr std::size_t kLongestLine = 198;

int knownNode(const std::string& file, std::size_t lineNo, std::string_view token,
              const StrHash2Int& id2idx) {
  const std::string id(token);
  const auto it = id2idx.find(id);
  if (it == id2idx.end())
    failInput(file, "line " + std::to_string(lineNo) + ": identifier '" + id +
                        "' is not a node of the data");
  return it->second;
}
}  // namespace

void writeOutScores(const PairTable& matchScores, const VecStr& idList, const std::string& file) {
  TextSink sink(file);
  if (!sink.isOpen()) return;
  for (const PairEntry& e : matchScores.entries) {
    std::string& line = sink.text();
    line += idList[static_cast<std::size_t>(e.first)];
    line += ' ';
    line += idList[static_cast<std::size_t>(e.second)];
    line += ' ';
    appendReal(line, e.value);
    line += '\n';
    sink.lineDone();
  }
  if (!sink.close()) {
    std::remove(file.c_str());
    failInput(file, kWriteFailed);
  }
}

void readMatchScoreFile(const std::string& file, const VecStr& idList, const StrHash2Int& id2idx,
                        PairTable& matchScores) {
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) failRun(kNotExist);
  const int first = std::fgetc(in);
  if (first == EOF || first == ' ' || first == '\t') failRun(kEmpty);
  std::ungetc(first, in);

  char* line = nullptr;
  std::size_t capacity = 0;
  std::size_t lineNo = 0;
  std::string lastFirst;
  int lastFirstNode = -1;
  for (ssize_t got; (got = getline(&line, &capacity, in)) >= 0;) {
    ++lineNo;
    std::size_t length = static_cast<std::size_t>(got);
    if (length > 0 && line[length - 1] == '\n') --length;
    if (length > kLongestLine) break;  // the rest of the file is not read
    TokenScanner fields{std::string_view(line, length)};
    std::string_view a, b, s;
    if (!fields.next(a)) continue;  // blank line
    if (fields.next(b)) fields.next(s);
    auto fail = [&](const std::string& what) {
      failInput(file, "line " + std::to_string(lineNo) + ": " + what);
    };
    if (b.empty()) fail("second identifier missing");
    if (s.empty()) fail("score missing");
    // A written file holds every partner of one node in a row: look the first one up once.
    if (a != lastFirst) {
      lastFirstNode = knownNode(file, lineNo, a, id2idx);
      lastFirst.assign(a.data(), a.size());
    }
    const int na = lastFirstNode;
    const int nb = knownNode(file, lineNo, b, id2idx);
    double score = 0.0;
    if (!parseReal(s, score) || !std::isfinite(score))
      fail("score '" + std::string(s) + "' is not a number");
    // Dense indices follow identifier order: the smaller index is the smaller identifier.
    if (na < nb)
      addPair(matchScores, na, nb, score);
    else
      addPair(matchScores, nb, na, score);
  }
  std::free(line);
  std::fclose(in);
  finalizePairs(matchScores, static_cast<int>(idList.size()));
}
