// The network reader: the files it accepts, and every refusal naming the file and the condition.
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

// Each case writes one file and checks what readIntxnFile returns (every record it read, repeats
// and reversed repeats included), the table by identifier, and the registry in the order
// identifiers were first met. A two-column header takes identifiers two at a time across line
// breaks, each pair valued 1; a CONF_VAL header takes a confidence after each pair. A pair's first
// member is the byte-wise smaller identifier, so "abc YBR" gives "YBR abc" because 'Y' sorts
// before 'a', though abc was registered first.
TEST(NetworkReader, AcceptedFiles) {
  struct Case {
    const char* name;
    const char* text;
    // The expected dump: one "id1 id2 value" line per distinct pair, the latest value of a pair
    // kept, so "a b 0.5" then "b a 0.7" leaves only a b 0.700000.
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
    // A fresh registry and table per case, so load numbers start at 0 and the expected identifier
    // lists do not depend on earlier cases.
    NodeRegistry nodes;
    PairTable intxns;
    EXPECT_EQ(readIntxnFile(file, "X", nodes, intxns), c.records);
    EXPECT_EQ(dump(intxns, nodes), c.pairs);
    EXPECT_EQ(joined(nodes.idList), c.ids);
    // Every identifier the network file introduces is registered under the species passed to the
    // reader.
    for (const auto& sp : nodes.id2sp) EXPECT_EQ(sp, "X");
  }
}

// Each refusal must exit with code 1, and its message must hold "Error: <path>: " followed by the
// condition. A two-column header with nothing after it is a truncated header, while a CONF_VAL
// header with no records is accepted, as AcceptedFiles shows. A nan confidence is reported as
// outside [0, 1], not as a non-number. Unlike the similarity reader, a missing network file also
// stops the run.
TEST(NetworkReaderDeathTest, RefusedFilesNameTheFileAndTheCondition) {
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
    // HasSubstr lets the message carry other text, but the path and the condition must stand
    // together after "Error: ".
    EXPECT_EXIT(readIntxnFile(file, "X", nodes, intxns), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
  NodeRegistry nodes;
  PairTable intxns;
  EXPECT_EXIT(readIntxnFile(scratchDir() + "/missing.tab", "X", nodes, intxns), ExitedWithCode(1),
              HasSubstr("missing.tab: cannot open the network file"));
}

// Identifiers are unique across species: b1, registered under B by the A-B similarity file, cannot
// appear in the network of A.
TEST(NetworkReaderDeathTest, IdentifierOfAnotherSpeciesStops) {
  const std::string dir = scratchDir();
  NodeRegistry nodes;
  PairTable scores, intxns;
  // The first column's identifiers go to the first species and the second column's to the second,
  // so a1 is A's and b1 is B's.
  readBlastScoresFile(writeFile(dir, "A-B.evals", "a1 b1 5\n"), "A", "B", nodes, scores);
  const std::string net = writeFile(dir, "A.tab", "INTERACTOR_A INTERACTOR_B\na1 b1\n");
  EXPECT_EXIT(readIntxnFile(net, "A", nodes, intxns), ExitedWithCode(1),
              HasSubstr(net + ": identifier 'b1' belongs to species B, not to A"));
}
