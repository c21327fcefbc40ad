/*
 * Tests that readMatchScoreFile turns lines of two node identifiers and a score into a PairTable,
 * storing each pair smaller index first and letting a pair's later line win. Reading must not
 * depend on how the file is split into pieces or threads, and it must handle pipes and long lines.
 * writeOutScores output must read back as the reader sees it. Unusable files must stop the run
 * with exit code 1 and an exact standard-error message, and a stop that unwinds must leave no
 * descriptor open. The helpers dump and expectedTable build the strings and tables the results are
 * compared against.
 */
#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/fail.h"
#include "common/pair_table.h"
#include "common/text_file.h"
#include "matchscore/scorefile/match_score_reader.h"
#include "matchscore/scorefile/match_score_writer.h"
#include "score_nodes.h"
#include "test_support.h"

using testing::ExitedWithCode;

namespace {

// Each entry is printed as "first,second=value;" through std::to_string, which gives six decimals,
// so 1.5e-05 reads 0.000015. rowStart is left out, so tests that care about the rows compare
// describeTable instead.
std::string dump(const PairTable& t) {
  std::string s;
  for (const PairEntry& e : t.entries)
    s += std::to_string(e.first) + "," + std::to_string(e.second) + "=" + std::to_string(e.value) +
         ";";
  return s;
}

// The table a file of (first, second, value) lines must give: smaller index first, the last
// line of a pair winning, in key order with its rows.
PairTable expectedTable(const std::vector<PairEntry>& lines, int nodeCount) {
  // The map key puts the smaller index first, so both orientations of a pair land on one key and a
  // later line overwrites an earlier one. Iterating the map then yields the entries in ascending
  // key order.
  std::map<std::pair<int, int>, double> last;
  for (const PairEntry& e : lines)
    last[{std::min(e.first, e.second), std::max(e.first, e.second)}] = e.value;
  PairTable t;
  // Each row's count goes into slot first + 1, and the prefix sum below turns those counts into
  // row starts. For example, entries with firsts 0, 1, 1 over 4 nodes count {0,1,2,0,0}, which
  // sums to {0,1,3,3,3}.
  t.rowStart.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
  for (const auto& [key, value] : last) {
    t.entries.push_back(PairEntry{key.first, key.second, value});
    ++t.rowStart[static_cast<std::size_t>(key.first) + 1];
  }
  for (std::size_t i = 1; i < t.rowStart.size(); ++i) t.rowStart[i] += t.rowStart[i - 1];
  return t;
}

// Seventeen significant digits are enough for any double to read back bit for bit, so the expected
// table and the parsed file hold identical values.
std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
}  // namespace

TEST(MatchScoreReader, WriteThenReadBack) {
  PairTable computed;  // keyed (first species node, second species node): (3, 0) stays so
  addPair(computed, 3, 0, 0.5);
  addPair(computed, 0, 2, 0.123456789);
  addPair(computed, 1, 3, 0.25);
  addPair(computed, 1, 2, 1.5e-5);
  finalizePairs(computed, 4);
  const std::string dir = scratchDir();
  const std::string file = dir + "/x_match-score.txt";
  writeOutScores(computed, kIds, file, 2);
  // The writer prints six significant digits, so 0.123456789 becomes 0.123457. It keeps (3, 0) in
  // its written orientation, and that pair comes last because its first index is 3.
  EXPECT_EQ(readFile(file), "a1 b1 0.123457\na2 b1 1.5e-05\na2 b2 0.25\nb2 a1 0.5\n");

  PairTable read;
  readMatchScoreFile(file, kIds, 2, read);
  // Reading stores (3, 0) as 0,3. The values are the rounded printed ones, not the computed ones.
  EXPECT_EQ(dump(read), "0,2=0.123457;0,3=0.500000;1,2=0.000015;1,3=0.250000;");
  EXPECT_EQ(read.entries[1].value, 0.5);
  EXPECT_EQ(read.entries[2].value, 1.5e-05);

  // An empty table still replaces the earlier file, leaving it empty.
  writeOutScores(PairTable(), kIds, file, 2);
  EXPECT_EQ(readFile(file), "");
}

TEST(MatchScoreReader, ReadsLinesByItsRules) {
  // Text after the score is ignored however long it is: 188 bytes after one score and 4000 after
  // another.
  const std::string longRead = "a2 b2 0.5 " + std::string(188, 'x');
  const std::string longStop = "a1 b2 0.75 " + std::string(4000, 'y');
  struct Case {
    const char* name;
    std::string content;
    std::string entries;
  };
  // Each expected dump is in key order whatever the order of the lines. For example, "b2 a2 1e-3"
  // becomes 1,3=0.001000.
  const std::vector<Case> cases = {
      {"later line wins in either orientation", "a1 b1 0.5\nb1 a1 0.25\n", "0,2=0.250000;"},
      {"blank lines skipped, extra tokens ignored", "a1 b1 0.5 note\n\n  \t\nb2 a2 1e-3\n",
       "0,2=0.500000;1,3=0.001000;"},
      {"last line without newline", "a1 b1 2\na2 b1 +3", "0,2=2.000000;1,2=3.000000;"},
      {"lines of any length read whole", "a1 b1 1\n" + longRead + "\n" + longStop + "\na2 b1 4\n",
       "0,2=1.000000;0,3=0.750000;1,2=4.000000;1,3=0.500000;"},
      {"two identifiers of one species", "a2 a1 0.125\n", "0,1=0.125000;"},
      {"long last line without newline read", "a1 b1 1\n" + longStop, "0,2=1.000000;0,3=0.750000;"},
      {"carriage returns before the line feeds", "a1 b1 0.5\r\nb2 a2 2\r\n",
       "0,2=0.500000;1,3=2.000000;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "s.txt", c.content);
    PairTable read;
    readMatchScoreFile(file, kIds, 2, read);
    EXPECT_EQ(dump(read), c.entries);
  }
}

// EXPECT_EXIT runs each read in a child process and compares the child's whole standard error with
// the message.
TEST(MatchScoreReaderDeathTest, StopsOnUnusableFiles) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: the file does not exist
    std::string message;  // the whole standard error, {file} standing for the file name
  };
  const std::vector<Case> cases = {
      {"missing", nullptr,
       "Error: {file}: cannot be opened (No such file or directory)\n"
       "The match score file is not exist~!!!\n"},
      {"empty", "", "Error: {file}: the file is empty\nThe match score file is empty~!!!\n"},
      {"leading blank", " a1 b1 1\n",
       "Error: {file}: the file begins with a blank or a tab\nThe match score file is empty~!!!\n"},
      {"leading tab", "\ta1 b1 1\n",
       "Error: {file}: the file begins with a blank or a tab\nThe match score file is empty~!!!\n"},
      {"unknown identifier", "a1 b1 1\na1 zz 1\n",
       "Error: {file}: line 2: identifier 'zz' is not a node of the data\n"},
      {"no score", "a1 b1 0.5\na1 b2\n", "Error: {file}: line 2: score missing\n"},
      {"one identifier", "a1\n", "Error: {file}: line 1: second identifier missing\n"},
      {"score not a number", "a1 b1 abc\n", "Error: {file}: line 1: score 'abc' is not a number\n"},
      {"score with trailing text", "a1 b1 0.5x\n",
       "Error: {file}: line 1: score '0.5x' is not a number\n"},
      {"score not finite", "a1 b1 nan\n", "Error: {file}: line 1: score 'nan' is not a number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = scratchDir();
    // With no content, the test uses a name it never writes, so the open fails.
    const std::string file = c.content ? writeFile(dir, "s.txt", c.content) : dir + "/none.txt";
    std::string message = c.message;
    const auto at = message.find("{file}");
    // Six is the length of "{file}", which is swapped for the real path.
    if (at != std::string::npos) message.replace(at, 6, file);
    PairTable read;
    EXPECT_EXIT(readMatchScoreFile(file, kIds, 2, read), ExitedWithCode(1), testing::Eq(message));
  }
  // A directory given as the file name is refused with its own message.
  const std::string folder = scratchDir();
  PairTable read;
  EXPECT_EXIT(readMatchScoreFile(folder, kIds, 2, read), ExitedWithCode(1),
              testing::Eq("Error: " + folder + ": not a regular file (a directory?)\n"));
}

TEST(MatchScoreReader, ReadsTheSameTableForAnyPiecesAndThreads) {
  const Nodes nodes;
  // The fixed seed makes both files the same on every run.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> node(0, 39);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // A file as this program writes it (rows in key order, the fast path) and one in any order,
  // with pairs given again in either orientation, blank lines, extra tokens, tabs, '+' signs.
  std::vector<PairEntry> ownLines, mixedLines;
  std::string own, mixed;
  // Stepping b by 1 + a % 3 gives rows of differing lengths, while every pair stays smaller index
  // first and in key order.
  for (int a = 0; a < 40; ++a)
    for (int b = a + 1; b < 40; b += 1 + a % 3) {
      ownLines.push_back(PairEntry{a, b, value(rng)});
      own += nodes.ids[a] + " " + nodes.ids[b] + " " + exact(ownLines.back().value) + "\n";
    }
  for (int i = 0; i < 400; ++i) {
    const PairEntry e{node(rng), node(rng), value(rng)};
    mixedLines.push_back(e);
    // A '+' is added only to positive values, and only on every fifth line.
    const std::string score = (e.value > 0 && i % 5 == 0 ? "+" : "") + exact(e.value);
    // Case 0 adds blank and whitespace-only lines and then falls through to a plain line. Cases 1
    // and 2 write their own tab-separated or CRLF-ended line and skip the plain one.
    switch (i % 7) {
      case 0:
        mixed += "\n  \t\n";
        break;
      case 1:
        mixed += nodes.ids[e.first] + "\t" + nodes.ids[e.second] + "  " + score + " x y\n";
        continue;
      case 2:
        mixed += nodes.ids[e.first] + " " + nodes.ids[e.second] + " " + score + "\r\n";
        continue;
      default:
        break;
    }
    mixed += nodes.ids[e.first] + " " + nodes.ids[e.second] + " " + score + "\n";
  }
  // Here i = 399 gives 399 % 7 == 0, so the file ends with a plain line, and pop_back removes its
  // newline.
  mixed.pop_back();  // the last line without its newline

  struct Content {
    const char* name;
    const std::string& text;
    const std::vector<PairEntry>& lines;
  };
  for (const Content& c :
       {Content{"own order", own, ownLines}, Content{"any order", mixed, mixedLines}}) {
    const std::string expected = describeTable(expectedTable(c.lines, 40));
    const std::string file = writeFile(scratchDir(), "s.txt", c.text);
    // Pieces of 1 to 40 bytes put a boundary at every offset of the first lines. They run
    // alongside a mid-sized prime and the default piece size, each with one thread and with three.
    std::vector<std::size_t> pieces = {64, 997, kScorePieceBytes};
    for (std::size_t p = 1; p <= 40; ++p) pieces.push_back(p);  // every boundary position
    for (const int threads : {1, 3})
      for (const std::size_t piece : pieces) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) + ", pieces of " +
                     std::to_string(piece));
        PairTable read;
        readMatchScoreFile(file, nodes.ids, threads, read, piece);
        ASSERT_EQ(describeTable(read), expected);
      }
  }
}

TEST(MatchScoreReader, ReadsLongLinesWholeInAnyPiece) {
  // Lines far longer than a piece (extra tokens) begin and end anywhere among the pieces.
  const Nodes nodes;
  std::vector<PairEntry> lines;
  std::string text;
  for (int b = 20; b < 40; ++b) {
    lines.push_back(PairEntry{3, b, b / 8.0});
    text += nodes.ids[3] + " " + nodes.ids[b] + " " + exact(b / 8.0) + "\n";
  }
  // The first padded line, "a04 b00 0.5 " plus 186 x's and its newline, is 199 bytes long. Pieces
  // of 198, 199 and 200 are therefore one short of it, equal to it and one over it.
  const std::size_t lengths[] = {186, 5000, 1, 3000};
  for (int k = 0; k < 4; ++k) {
    lines.push_back(PairEntry{4 + k, 20 + k, 0.5 + k});
    text += nodes.ids[4 + k] + " " + nodes.ids[20 + k] + " " + exact(0.5 + k) + " " +
            std::string(lengths[k], 'x') + "\n";
  }
  text += nodes.ids[9] + " " + nodes.ids[30] + " 2";  // a last line without its newline
  lines.push_back(PairEntry{9, 30, 2});
  const std::string expected = describeTable(expectedTable(lines, 40));
  const std::string file = writeFile(scratchDir(), "s.txt", text);
  for (const int threads : {1, 3})
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{17}, std::size_t{198}, std::size_t{199}, std::size_t{200},
          std::size_t{450}, std::size_t{4096}, kScorePieceBytes}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", pieces of " + std::to_string(piece));
      PairTable read;
      readMatchScoreFile(file, nodes.ids, threads, read, piece);
      EXPECT_EQ(describeTable(read), expected);
    }
}

// memcmp compares the bytes, so -0 must not come back as +0, and subnormal or out-of-range values
// must match parseReal's result exactly.
TEST(MatchScoreReader, ReadsScoreTokensAsParseRealDoes) {
  // The common forms, and those the fast number reader leaves to parseReal: a '+' sign,
  // hexadecimal, values beyond the range of a double.
  const char* tokens[] = {"+3",
                          "1e-3",
                          "-0",
                          ".5",
                          "5.",
                          "+.5",
                          "1E5",
                          "0x1p-2",
                          "4.9e-324",
                          "1e-320",
                          "1e-400",
                          "2.2250738585072011e-308",
                          "0.1",
                          "-2.5e-07",
                          "123456789012345678901234567890",
                          "1.7976931348623157e308",
                          "007"};
  for (const char* token : tokens) {
    SCOPED_TRACE(token);
    double expected = 0.0;
    // Each token must be one that parseReal itself accepts, or the comparison has no expected
    // value.
    ASSERT_TRUE(parseReal(token, expected));
    const std::string file = writeFile(scratchDir(), "s.txt", std::string("a1 b1 ") + token + "\n");
    PairTable read;
    readMatchScoreFile(file, kIds, 2, read);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(std::memcmp(&read.entries[0].value, &expected, sizeof expected), 0)
        << read.entries[0].value << " against " << expected;
  }
}

TEST(MatchScoreReader, AddsToTheScoresAlreadyInTheTable) {
  PairTable table;
  addPair(table, 0, 2, 9.0);  // the file's line for this pair comes later and wins
  addPair(table, 1, 3, 8.0);
  const std::string file = writeFile(scratchDir(), "s.txt", "b1 a1 0.5\na2 b1 0.25\n");
  readMatchScoreFile(file, kIds, 2, table, 4);
  EXPECT_EQ(dump(table), "0,2=0.500000;1,2=0.250000;1,3=8.000000;");
  // Row 0 holds (0,2) and row 1 holds (1,2) and (1,3), so with 4 nodes the starts are 0, 1, 3, 3,
  // 3.
  EXPECT_EQ(table.rowStart, (std::vector<std::size_t>{0, 1, 3, 3, 3}));
}

TEST(MatchScoreReader, ReadsAPipeAsAFile) {
  std::string text = "a1 b1 0.5\n\nb2 a2 1e-3 note\na1 b1 0.25\nb1 a2 +3\n";
  text += "a1 b2 0.5 " + std::string(188, 'z') + "\n";
  // 1536 << 10 is 1.5 MiB of padding on a single line.
  text += "a2 b2 0.75 " + std::string(1536 << 10, 'z') + "\n";  // longer than a first read
  text += "a1 b2 1\n";
  const std::string dir = scratchDir();
  PairTable fromFile;
  readMatchScoreFile(writeFile(dir, "s.txt", text), kIds, 2, fromFile);

  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With SIGPIPE ignored, a reader that stops early makes the writer's fwrite fail instead of
  // killing the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while the read runs on this one.
  std::thread writer([&fifo, &text] {
    std::FILE* out = std::fopen(fifo.c_str(), "w");
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  });
  PairTable fromPipe;
  readMatchScoreFile(fifo, kIds, 2, fromPipe);
  writer.join();
  // Later lines win: a1 b1 0.25 replaces 0.5, a2 b2 0.75 replaces 1e-3, and a1 b2 1 replaces the
  // padded 0.5.
  EXPECT_EQ(dump(fromFile), "0,2=0.250000;0,3=1.000000;1,2=3.000000;1,3=0.750000;");
  EXPECT_EQ(describeTable(fromPipe), describeTable(fromFile));
}

TEST(MatchScoreReaderDeathTest, ReportsTheFirstBadLineWhateverThePieces) {
  const Nodes nodes;
  std::string text;
  for (int line = 1; line <= 120; ++line) {
    const std::string a = nodes.ids[line % 20], b = nodes.ids[20 + line % 20];
    if (line == 41)
      text += a + " " + b + " x1\n";
    else if (line == 81)
      text += a + " zz 1\n";  // also bad, but later
    else
      text += a + " " + b + " " + std::to_string(line) + "\n";
  }
  const std::string file = writeFile(scratchDir(), "s.txt", text);
  for (const int threads : {2, 3})
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{16}, std::size_t{100}, std::size_t{1000}, kScorePieceBytes}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", pieces of " + std::to_string(piece));
      PairTable read;
      EXPECT_EXIT(readMatchScoreFile(file, nodes.ids, threads, read, piece), ExitedWithCode(1),
                  testing::Eq("Error: " + file + ": line 41: score 'x1' is not a number\n"));
    }
}

TEST(MatchScoreReader, LongIdentifiersMakeTheRoundTrip) {
  // 190-character identifiers are legal; the file written with them must read back whole.
  VecStr ids;
  // Each identifier is a species letter, one digit and 188 x's, 190 characters in all.
  for (const char species : {'a', 'b'})
    for (int i = 0; i < 5; ++i)
      ids.push_back(std::string(1, species) + std::to_string(i) + std::string(188, 'x'));
  PairTable table;
  for (int a = 0; a < 5; ++a)
    for (int b = 5; b < 10; ++b) addPair(table, a, b, 0.125 * (a + 1) + b);
  finalizePairs(table, 10);
  const std::string file = scratchDir() + "/long_match-score.txt";
  writeOutScores(table, ids, file, 2);
  PairTable read;
  readMatchScoreFile(file, ids, 2, read);
  EXPECT_EQ(describeTable(read), describeTable(table));
  EXPECT_EQ(read.entries.size(), 25u);
}

namespace {
// Stopped is thrown by the stop handler in place of exiting, so a refused file unwinds back into
// the test.
struct Stopped {};
[[noreturn]] void throwStop(const std::string&) { throw Stopped{}; }

// The count includes "." and ".." and the listing's own descriptor. That offset is the same in
// both counts, so the comparison still holds. If /proc/self/fd cannot be opened, the count is
// zero.
std::size_t openDescriptors() {
  std::size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}
}  // namespace

TEST(MatchScoreReader, AStoppedReadLeavesNoDescriptorOpen) {
  // Found by fuzzing: with a stop handler that unwinds (as harnesses use), every refused file
  // left its descriptor open until the process ran out of them.
  const std::string file = writeFile(scratchDir(), "s.txt", "a1 zz 1\n");
  setStopHandler(throwStop);
  // Both counts inside the capture, which holds descriptors of its own.
  std::size_t before = 0, after = 0;
  captureStderr([&] {
    before = openDescriptors();
    for (int k = 0; k < 50; ++k) {
      PairTable read;
      // After 50 refused reads, any descriptor left open by each one would show up as a difference
      // in the counts.
      EXPECT_THROW(readMatchScoreFile(file, kIds, 2, read), Stopped);
    }
    after = openDescriptors();
  });
  EXPECT_EQ(after, before);
  // The handler set above is replaced with nullptr before the test ends.
  setStopHandler(nullptr);
}
