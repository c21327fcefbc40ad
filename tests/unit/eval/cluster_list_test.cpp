/*
 * Tests readClusterList, which turns a text file into clusters: each non-blank line becomes one
 * cluster of node numbers, stored with the line it came from. The tests cover the node numbers it
 * shares with an EvalNodes, its count of identifiers repeated within a line, and the exits with
 * code 1 on an unreadable file or a control character. Each case writes its text to a scratch
 * folder and reads it into a fresh EvalNodes and ClusterList, except the control-character test,
 * which reuses one pair.
 */
#include "eval/cluster_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// The clusters as "id id|id|" with the line of each: "1:a b|4:c d|".
std::string dump(const ClusterList& list, const EvalNodes& nodes) {
  // Pairs clusters[c] with lines[c] and turns each member, a node number, back into its identifier
  // through nodes.ids; for example "a b \nc d e \n" gives "1:a b|2:c d e|".
  std::string s;
  for (std::size_t c = 0; c < list.clusters.size(); ++c) {
    s += std::to_string(list.lines[c]) + ":";
    for (std::size_t i = 0; i < list.clusters[c].size(); ++i)
      s += (i ? " " : "") + nodes.ids[static_cast<std::size_t>(list.clusters[c][i])];
    s += "|";
  }
  return s;
}

}  // namespace

TEST(ClusterList, LinesBecomeClusters) {
  struct Case {
    const char* name;
    const char* text;
    const char* clusters;
    int repeats;
    const char* firstRepeat;
  } cases[] = {
      {"tandrel's own form", "a b \nc d e \n", "1:a b|2:c d e|", 0, ""},
      {"empty and blank lines are no clusters", "\na b\n \t \n\nc\n", "2:a b|5:c|", 0, ""},
      {"tabs, carriage returns, no final line break", "a\tb\r\nc  d", "1:a b|2:c d|", 0, ""},
      {"a repeat on its own line is dropped", "a b a\nb c b b\n", "1:a b|2:b c|", 3, "a (line 1)"},
      {"empty file", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvalNodes nodes;
    ClusterList list;
    // The count readClusterList returns must equal the number of clusters it stored.
    const int n = readClusterList(writeFile(scratchDir(), "clusters.txt", c.text), nodes, list);
    EXPECT_EQ(dump(list, nodes), c.clusters);
    EXPECT_EQ(n, static_cast<int>(list.clusters.size()));
    EXPECT_EQ(list.repeatsInLine, c.repeats);
    EXPECT_EQ(list.repeatInLineExamples.empty() ? "" : list.repeatInLineExamples[0], c.firstRepeat);
  }
}

TEST(ClusterList, NodesAlreadyKnownKeepTheirNumbers) {
  EvalNodes nodes;
  // Giving "b" number 0 before the read shows that a known identifier keeps its number, while the
  // new "a" takes the next one, 1.
  EXPECT_EQ(nodeNumber(nodes, "b"), 0);
  ClusterList list;
  readClusterList(writeFile(scratchDir(), "clusters.txt", "a b\n"), nodes, list);
  EXPECT_EQ(list.clusters[0], (VecInt{1, 0}));
  // Without loaded data, every node added gets kNoSpecies.
  EXPECT_EQ(nodes.speciesOf, (VecInt{kNoSpecies, kNoSpecies}));
}

TEST(ClusterListDeathTest, UnreadableFileStops) {
  const std::string dir = scratchDir();
  // Both a path that does not exist and a folder must stop with the same message.
  for (const std::string& file : {dir + "/missing.txt", dir}) {
    SCOPED_TRACE(file);
    EvalNodes nodes;
    ClusterList list;
    EXPECT_EXIT(readClusterList(file, nodes, list), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": cannot read the cluster file\n"));
  }
}

TEST(ClusterListDeathTest, AControlCharacterMarksNoClusterFile) {
  // Tabs, carriage returns and form feeds separate identifiers; a NUL or an escape is no text.
  const std::string dir = scratchDir();
  EvalNodes nodes;
  ClusterList list;
  readClusterList(writeFile(dir, "ok.txt", "a\tb\r\n\fc\v d\n"), nodes, list);
  EXPECT_EQ(list.clusters.size(), 2u);
  // The string holding a NUL needs its explicit length of 8, or the constructor would stop at the
  // NUL and drop "d\n".
  for (const std::string& bad : {std::string("a b\nc\0d\n", 8), std::string("a b\nc \x1b[0m\n")}) {
    const std::string file = writeFile(dir, "bad.txt", bad);
    EXPECT_EXIT(readClusterList(file, nodes, list), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": line 2: control character 0x"));
  }
}
