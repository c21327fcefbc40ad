#include "input/similarity_reader.h"

#include <cmath>

#include "common/console.h"
#include "common/fail.h"
#include "common/line_reader.h"
#include "common/text_file.h"

namespace {

constexpr const char* kNamesOnlyAnnouncement = "blast file: (for reading protein names only)";

int readSimilarity(const std::string& file, const std::string& species1,
                   const std::string& species2, NodeRegistry& nodes, PairTable* scores) {
  // A missing similarity file contributes nothing; anything else at its path must be readable.
  switch (inputFileAt(file)) {
    case InputFile::missing:
      return 0;
    case InputFile::notRegular:
      failInput(file, kNotRegularFile);
    case InputFile::regular:
      break;
  }
  LineReader in(file);
  if (!in.isOpen()) failInput(file, kUnreadableFile);
  int count = 0;
  std::string_view line;
  while (in.next(line)) {
    const std::size_t lineNo = in.lineNumber();
    TokenScanner fields{line};
    std::string_view id1, id2, scoreText;
    if (!fields.next(id1)) continue;  // blank line
    if (!fields.next(id2) || !fields.next(scoreText))
      failInput(file, "line " + std::to_string(lineNo) + ": expected two identifiers and a score");
    double score = 0.0;
    if (!parseReal(scoreText, score))
      failInput(file, "line " + std::to_string(lineNo) + ": score '" + std::string(scoreText) +
                          "' is not a number");
    // NaN, an infinity or a number beyond the double range would poison the whole prior.
    if (!std::isfinite(score))
      failInput(file, "line " + std::to_string(lineNo) + ": score '" + std::string(scoreText) +
                          "' is not a finite number");
    const std::string s1(id1), s2(id2);
    const int n1 = registerNode(nodes, s1, species1, file);
    const int n2 = registerNode(nodes, s2, species2, file);
    if (scores) {
      if (s2 < s1)
        addPair(*scores, n2, n1, score);
      else
        addPair(*scores, n1, n2, score);
    }
    ++count;
  }
  if (in.failed()) failInput(file, kUnreadableFile);
  return count;
}

}  // namespace

int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes, PairTable& scores) {
  return readSimilarity(file, species1, species2, nodes, &scores);
}

int readBlastScoresFile(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes) {
  writeErr(std::string(kNamesOnlyAnnouncement) + file + "\n");
  return readSimilarity(file, species1, species2, nodes, nullptr);
}

int readSimilarityNames(const std::string& file, const std::string& species1,
                        const std::string& species2, NodeRegistry& nodes) {
  return readSimilarity(file, species1, species2, nodes, nullptr);
}
