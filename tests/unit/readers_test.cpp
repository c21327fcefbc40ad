/*
 * Tests the network reader readIntxnFile and the similarity reader readBlastScoresFile, which both
 * load identifiers into a shared NodeRegistry and pairs into a PairTable. Accepted inputs are
 * checked through dump, which finalizes a copy of the table and prints its entries. Refused inputs
 * must exit with code 1 and an error naming the file and the record or line. The registry keeps
 * the species of each identifier, so one file can make a later file of another species stop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input/network_reader.h"
#include "input/similarity_reader.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// The table's entries as "id1 id2 value" lines, in load-number order.
std::string dump(PairTable t, const NodeRegistry& nodes) {
  // t is taken by value, so finalizing here leaves the caller's table as it was read;
  // finalizePairs gets the number of registered identifiers.
  finalizePairs(t, static_cast<int>(nodes.idList.size()));
  std::string s;
  for (const PairEntry& e : t.entries)
    s += nodes.idList[static_cast<std::size_t>(e.first)] + " " +
         nodes.idList[static_cast<std::size_t>(e.second)] + " " + std::to_string(e.value) + "\n";
  return s;
}

}  // namespace

TEST(NetworkReader, AcceptedFiles) {
  // From the expected results: a pair is stored with the byte-wise smaller identifier first (YBR
  // before abc, 0.3 before d) whatever the load order, and entries run by the load number of that
  // first identifier. A repeated pair keeps one entry with the later weight. The unweighted form
  // reads identifiers two at a time across line breaks, so a stray third column shifts every later
  // pair.
  struct Case {
    const char* name;
    const char* text;
    const char* pairs;
    const char* ids;
    int records;
  } cases[] = {
      {"unweighted repeats and self pair", "INTERACTOR_A INTERACTOR_B\na b\nb a\na a\n",
       "a a 1.000000\na b 1.000000\n", "a,b,", 3},
      {"weighted, later weight wins", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b 0.5\nb a 0.7\n",
       "a b 0.700000\n", "a,b,", 2},
      {"weighted bounds accepted", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b 0\nc d 1",
       "a b 0.000000\nc d 1.000000\n", "a,b,c,d,", 2},
      {"weighted header without records", "INTERACTOR_A INTERACTOR_B CONF_VAL\n", "", "", 0},
      {"third column read as identifiers", "INTERACTOR_A INTERACTOR_B\na b 0.5\nc d 0.3\n",
       "a b 1.000000\n0.5 c 1.000000\n0.3 d 1.000000\n", "a,b,0.5,c,d,0.3,", 3},
      {"four identifiers on one line", "INTERACTOR_A INTERACTOR_B\na b c d\n",
       "a b 1.000000\nc d 1.000000\n", "a,b,c,d,", 2},
      {"byte-wise key order", "INTERACTOR_A INTERACTOR_B\nabc YBR\n", "YBR abc 1.000000\n",
       "abc,YBR,", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "X.tab", c.text);
    NodeRegistry nodes;
    PairTable intxns;
    // records counts the pairs read, repeats included: three for a b, b a and a a.
    EXPECT_EQ(readIntxnFile(file, "X", nodes, intxns), c.records);
    EXPECT_EQ(dump(intxns, nodes), c.pairs);
    EXPECT_EQ(joined(nodes.idList), c.ids);
    // Every identifier of the file is registered under the species name passed in.
    for (const auto& sp : nodes.id2sp) EXPECT_EQ(sp, "X");
  }
}

TEST(NetworkReaderDeathTest, RefusedFilesNameTheFileAndTheCondition) {
  // A header of only the two column names counts as truncated, while the weighted header alone is
  // accepted with no records; nan fails the range check rather than the number check.
  struct Case {
    const char* name;
    const char* text;
    const char* condition;
  } cases[] = {
      {"empty", "", "truncated header"},
      {"header only", "INTERACTOR_A INTERACTOR_B\n", "truncated header"},
      {"ends on the third token", "INTERACTOR_A INTERACTOR_B CONF_VAL", "truncated header"},
      {"wrong header", "INTERACTOR_B INTERACTOR_A\na b\n",
       "bad header 'INTERACTOR_B INTERACTOR_A'"},
      {"confidence above 1", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b 1.2\n",
       "record 1: confidence 1.2 outside [0, 1]"},
      {"confidence below 0", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b 0.5\nc d -0.1\n",
       "record 2: confidence -0.1 outside [0, 1]"},
      {"confidence not a number", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b high\n",
       "record 1: confidence 'high' is not a number"},
      {"confidence nan", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b nan\n",
       "record 1: confidence nan outside [0, 1]"},
      {"unpaired identifier", "INTERACTOR_A INTERACTOR_B\na b\nc\n",
       "record 2: the file ends after identifier 'c'"},
      {"unweighted header then one identifier", "INTERACTOR_A INTERACTOR_B\na\n",
       "record 1: the file ends after identifier 'a'"},
      {"weighted record without confidence", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b\n",
       "record 1: the file ends before the confidence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "X.tab", c.text);
    NodeRegistry nodes;
    PairTable intxns;
    EXPECT_EXIT(readIntxnFile(file, "X", nodes, intxns), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
  NodeRegistry nodes;
  PairTable intxns;
  // Unlike a missing similarity file, a missing network file stops the run.
  EXPECT_EXIT(readIntxnFile(scratchDir() + "/missing.tab", "X", nodes, intxns), ExitedWithCode(1),
              HasSubstr("missing.tab: cannot open the network file"));
}

TEST(NetworkReaderDeathTest, IdentifierOfAnotherSpeciesStops) {
  const std::string dir = scratchDir();
  NodeRegistry nodes;
  PairTable scores, intxns;
  // The similarity file registers a1 for A and b1 for B, so the network of A that names b1 must
  // stop.
  readBlastScoresFile(writeFile(dir, "A-B.evals", "a1 b1 5\n"), "A", "B", nodes, scores);
  const std::string net = writeFile(dir, "A.tab", "INTERACTOR_A INTERACTOR_B\na1 b1\n");
  EXPECT_EXIT(readIntxnFile(net, "A", nodes, intxns), ExitedWithCode(1),
              HasSubstr(net + ": identifier 'b1' belongs to species B, not to A"));
}

TEST(SimilarityReader, ScoresKeysAndLineRules) {
  const std::string dir = scratchDir();
  // Lines of any length are read whole; a carriage return before the line feed is blank space.
  const std::string longLine = "a d 9 " + std::string(5000, 'x');
  // Six lines hold records. The two for a and b name the same pair, and 7 is kept. The blank and
  // the whitespace-only lines are skipped, and extra fields are ignored. 1e-30 prints as 0.000000
  // only because std::to_string writes six decimals.
  const std::string text =
      "a b 5\nb a 7\n\n  \nc e 250.5 extra fields\r\nf g 1e-30\n" + longLine + "\nh i 3\n";
  NodeRegistry nodes;
  PairTable scores;
  EXPECT_EQ(readBlastScoresFile(writeFile(dir, "X-X.evals", text), "X", "X", nodes, scores), 6);
  EXPECT_EQ(dump(scores, nodes),
            "a b 7.000000\na d 9.000000\n"
            "c e 250.500000\nf g 0.000000\nh i 3.000000\n");
  // d is registered after f and g because the long line comes later, yet its entry sorts with a's,
  // since a is the first identifier.
  EXPECT_EQ(joined(nodes.idList), "a,b,c,e,f,g,d,h,i,");
}

TEST(SimilarityReader, MissingFileAndNamesOnlyForm) {
  NodeRegistry nodes;
  PairTable scores;
  int count = -1;
  EXPECT_EQ(captureStderr([&] {
              // A missing similarity file gives 0 records and prints nothing.
              count = readBlastScoresFile("/nonexistent/A-B.evals", "A", "B", nodes, scores);
            }),
            "");
  EXPECT_EQ(count, 0);

  const std::string file = writeFile(scratchDir(), "A-B.evals", "a1 b1 5\na2 b1 6\n");
  // Without a table argument only identifiers are registered, after one notice line; the expected
  // notice runs straight into the path with no space.
  EXPECT_EQ(captureStderr([&] { count = readBlastScoresFile(file, "A", "B", nodes); }),
            "blast file: (for reading protein names only)" + file + "\n");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(joined(nodes.idList), "a1,b1,a2,");
  // The first column maps to the first species and the second column to the second.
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

TEST(ReadersDeathTest, APathThatIsNotARegularFileStops) {
  // A directory where a file is expected reported a huge length and crashed the reader.
  const std::string dir = scratchDir();
  NodeRegistry nodes;
  PairTable table;
  // Eq matches the whole of standard error, so this message must be the only thing printed.
  EXPECT_EXIT(readIntxnFile(dir, "A", nodes, table), ExitedWithCode(1),
              testing::Eq("Error: " + dir + ": not a regular file (a directory?)\n"));
  EXPECT_EXIT(readBlastScoresFile(dir, "A", "B", nodes, table), ExitedWithCode(1),
              testing::Eq("Error: " + dir + ": not a regular file (a directory?)\n"));
  // A missing similarity file still contributes nothing.
  EXPECT_EQ(readBlastScoresFile(dir + "/A-B.evals", "A", "B", nodes, table), 0);
}
