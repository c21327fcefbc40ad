// The similarity reader: its line rules, the names-only forms, and the same table and first stop
// for any pieces and threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/network_reader.h"
#include "input/similarity_reader.h"
#include "registry_table.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

TEST(SimilarityReader, ScoresKeysAndLineRules) {
  const std::string dir = scratchDir();
  // Lines of any length are read whole; a carriage return before the line feed is blank space.
  const std::string longLine = "a d 9 " + std::string(5000, 'x');
  const std::string text =
      "a b 5\nb a 7\n\n  \nc e 250.5 extra fields\r\nf g 1e-30\n" + longLine + "\nh i 3\n";
  NodeRegistry nodes;
  PairTable scores;
  EXPECT_EQ(readBlastScoresFile(writeFile(dir, "X-X.evals", text), "X", "X", nodes, scores), 6);
  EXPECT_EQ(dump(scores, nodes),
            "a b 7.000000\na d 9.000000\n"
            "c e 250.500000\nf g 0.000000\nh i 3.000000\n");
  EXPECT_EQ(joined(nodes.idList), "a,b,c,e,f,g,d,h,i,");
}

TEST(SimilarityReader, MissingFileAndNamesOnlyForm) {
  NodeRegistry nodes;
  PairTable scores;
  int count = -1;
  EXPECT_EQ(captureStderr([&] {
              count = readBlastScoresFile("/nonexistent/A-B.evals", "A", "B", nodes, scores);
            }),
            "");
  EXPECT_EQ(count, 0);

  const std::string file = writeFile(scratchDir(), "A-B.evals", "a1 b1 5\na2 b1 6\n");
  EXPECT_EQ(captureStderr([&] { count = readBlastScoresFile(file, "A", "B", nodes); }),
            "blast file: (for reading protein names only)" + file + "\n");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(joined(nodes.idList), "a1,b1,a2,");
  EXPECT_EQ(joined(nodes.id2sp), "A,B,A,");
  EXPECT_TRUE(scores.entries.empty());
}

TEST(SimilarityReaderDeathTest, MalformedLinesAndConflictsStop) {
  struct Case {
    const char* name;
    const char* text;
    const char* condition;
  } cases[] = {
      {"two fields", "a1 b1 5\na2 b2\n", "line 2: expected two identifiers and a score"},
      {"one field", "\na1\n", "line 2: expected two identifiers and a score"},
      {"score not a number", "a1 b1 high\n", "line 1: score 'high' is not a number"},
      {"NaN", "a1 b1 5\na2 b2 nan\n", "line 2: score 'nan' is not a finite number"},
      {"infinite", "a1 b1 -inf\n", "line 1: score '-inf' is not a finite number"},
      {"past the double range", "a1 b1 1e400\n", "line 1: score '1e400' is not a finite number"},
      {"swapped columns", "a1 b1 5\nb1 a2 3\n", "identifier 'b1' belongs to species B, not to A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "A-B.evals", c.text);
    NodeRegistry nodes;
    PairTable scores;
    EXPECT_EXIT(readBlastScoresFile(file, "A", "B", nodes, scores), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
}

namespace {

// Piece sizes that put boundaries everywhere in a small file, and the default.
const std::size_t kPieces[] = {1, 7, 16, 64, 100, 997, 4096, kSimilarityPieceBytes};

// What reading a similarity file must give, read the plain way: line by line, whitespace-
// separated fields, identifiers registered as met, the last score of a pair winning.
struct ModelRead {
  VecStr ids, species;
  std::map<std::pair<std::string, std::string>, double> scores;
  int count = 0;
};

void modelRead(const std::string& text, const std::string& sp1, const std::string& sp2,
               ModelRead& m) {
  auto registerId = [&m](const std::string& id, const std::string& sp) {
    for (const std::string& known : m.ids)
      if (known == id) return;
    m.ids.push_back(id);
    m.species.push_back(sp);
  };
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string a, b, score;
    if (!(fields >> a)) continue;
    fields >> b >> score;
    registerId(a, sp1);
    registerId(b, sp2);
    m.scores[{std::min(a, b), std::max(a, b)}] = std::strtod(score.c_str(), nullptr);
    ++m.count;
  }
}

// A table keyed by load numbers as (identifier, identifier) -> score, the last entry winning.
std::map<std::pair<std::string, std::string>, double> byName(const PairTable& t,
                                                             const NodeRegistry& nodes) {
  std::map<std::pair<std::string, std::string>, double> m;
  for (const PairEntry& e : t.entries)
    m[{nodes.idList[static_cast<std::size_t>(e.first)],
       nodes.idList[static_cast<std::size_t>(e.second)]}] = e.value;
  return m;
}

// 300 lines of an A-B file over a0..a29 and b0..b29, with every form a line may take: blank and
// blank-looking lines, tabs, CRLF, extra fields, a line far longer than a piece, pairs again,
// and a last line without its newline.
std::string mixedLines() {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> node(0, 29);
  std::string text;
  for (int i = 0; i < 300; ++i) {
    const std::string a = "a" + std::to_string(node(rng)), b = "b" + std::to_string(node(rng));
    const std::string score = std::to_string(i) + ".5";
    switch (i % 9) {
      case 0:
        text += "\n \t\n";
        break;
      case 1:
        text += a + "\t" + b + "  " + score + " extra\n";
        continue;
      case 2:
        text += a + " " + b + " " + score + "\r\n";
        continue;
      case 3:
        if (i % 27 == 3) {
          text += a + " " + b + " " + score + " " + std::string(5000, 'x') + "\n";
          continue;
        }
        break;
      default:
        break;
    }
    text += a + " " + b + " " + score + "\n";
  }
  text += "a1 b29 7";
  return text;
}

}  // namespace

TEST(SimilarityReader, AnyPiecesAndThreadsReadTheFileLineByLine) {
  // a0..a9 are known from an earlier file, so the A-B file meets known and new identifiers.
  const std::string dir = scratchDir();
  std::string earlier;
  for (int i = 0; i < 10; ++i)
    earlier += "a" + std::to_string(i) + " a" + std::to_string(i) + " 1\n";
  const std::string fileAA = writeFile(dir, "A-A.evals", earlier);
  const std::string text = mixedLines();
  const std::string fileAB = writeFile(dir, "A-B.evals", text);
  ModelRead model;
  modelRead(earlier, "A", "A", model);
  const int earlierCount = model.count;
  modelRead(text, "A", "B", model);
  for (const int threads : {1, 3})
    for (const std::size_t piece : kPieces) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", pieces of " + std::to_string(piece));
      NodeRegistry nodes;
      PairTable scores;
      EXPECT_EQ(readBlastScoresFile(fileAA, "A", "A", nodes, scores, threads, piece), earlierCount);
      EXPECT_EQ(readBlastScoresFile(fileAB, "A", "B", nodes, scores, threads, piece),
                model.count - earlierCount);
      EXPECT_EQ(nodes.idList, model.ids);
      EXPECT_EQ(nodes.id2sp, model.species);
      EXPECT_EQ(byName(scores, nodes), model.scores);
      NodeRegistry names;
      EXPECT_EQ(readSimilarityNames(fileAA, "A", "A", names, threads, piece), earlierCount);
      EXPECT_EQ(readSimilarityNames(fileAB, "A", "B", names, threads, piece),
                model.count - earlierCount);
      EXPECT_EQ(names.idList, model.ids);
    }
}

TEST(SimilarityReaderDeathTest, TheFirstBadLineOfTheFileStopsWhateverThePieces) {
  // 120 lines "aN bN score" with mistakes put in; small pieces make the first mistake sit in
  // the middle of a piece, and a later piece, parsed first, holds another.
  auto file = [](std::map<int, std::string> changed, bool lastNewline = true) {
    std::string text;
    for (int line = 1; line <= 120; ++line) {
      const auto c = changed.find(line);
      text += c != changed.end() ? c->second
                                 : "a" + std::to_string(line % 20) + " b" +
                                       std::to_string(line % 20) + " " + std::to_string(line);
      if (line < 120 || lastNewline) text += line % 2 ? "\n" : "\r\n";
    }
    return text;
  };
  const std::string longField(3000, 'y');
  struct Case {
    const char* name;
    std::string text;
    std::string condition;
  } cases[] = {
      {"bad score, another bad line later", file({{41, "a1 b1 x1"}, {81, "a2 b2"}}),
       "line 41: score 'x1' is not a number"},
      {"a line of two fields after a CRLF line", file({{58, "a2 b2"}, {90, "a3 b3 nan"}}),
       "line 58: expected two identifiers and a score"},
      {"new identifier met again in the other column, far later",
       file({{12, "q b1 1"}, {97, "a1 q 2"}, {110, "a2 b2 x"}}),
       "identifier 'q' belongs to species A, not to B (identifiers must be unique across "
       "species)"},
      {"met first in the other column", file({{30, "b10 b1 1"}, {31, "x y"}}),
       "identifier 'b10' belongs to species B, not to A (identifiers must be unique across "
       "species)"},
      {"an identifier known before the file", file({{64, "a9 z0 1"}, {65, "a1 b1 z"}}),
       "identifier 'z0' belongs to species A, not to B (identifiers must be unique across "
       "species)"},
      {"the line's form before its identifiers", file({{50, "z0 b1 inf"}}),
       "line 50: score 'inf' is not a finite number"},
      {"after a very long line", file({{70, "a1 b1 2 " + longField}, {71, "a1 b1 2" + longField}}),
       "line 71: score '2" + longField + "' is not a number"},
      {"the last line, without its newline", file({{120, "a1 b1 -"}}, false),
       "line 120: score '-' is not a number"},
  };
  const std::string dir = scratchDir();
  const std::string known = writeFile(dir, "A-A.evals", "z0 a1 1\n");
  for (const Case& c : cases) {
    const std::string path = writeFile(scratchDir(), "A-B.evals", c.text);
    for (const int threads : {1, 2, 3})
      for (const std::size_t piece : {std::size_t{1}, std::size_t{16}, std::size_t{100},
                                      std::size_t{1000}, kSimilarityPieceBytes}) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) + ", pieces of " +
                     std::to_string(piece));
        EXPECT_EXIT(
            {
              NodeRegistry nodes;
              PairTable scores;
              readBlastScoresFile(known, "A", "A", nodes, scores);
              readBlastScoresFile(path, "A", "B", nodes, scores, threads, piece);
              std::_Exit(0);
            },
            ExitedWithCode(1), testing::Eq("Error: " + path + ": " + c.condition + "\n"));
      }
  }
}

TEST(ReadersDeathTest, APathThatIsNotARegularFileStops) {
  // A directory where a file is expected reported a huge length and crashed the reader.
  const std::string dir = scratchDir();
  NodeRegistry nodes;
  PairTable table;
  EXPECT_EXIT(readIntxnFile(dir, "A", nodes, table), ExitedWithCode(1),
              testing::Eq("Error: " + dir + ": not a regular file (a directory?)\n"));
  EXPECT_EXIT(readBlastScoresFile(dir, "A", "B", nodes, table), ExitedWithCode(1),
              testing::Eq("Error: " + dir + ": not a regular file (a directory?)\n"));
  // A missing similarity file still contributes nothing.
  EXPECT_EQ(readBlastScoresFile(dir + "/A-B.evals", "A", "B", nodes, table), 0);
}
