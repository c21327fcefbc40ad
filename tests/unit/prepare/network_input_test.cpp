/*
 * Tests readNetworkFile, which reads one species' interaction file into a SpeciesNetwork. The file
 * may be an edge list with an optional confidence or a links file with scores out of 1000, and the
 * caller may name the format or let the reader detect it. The result holds the identifiers in byte
 * order and the edges as index pairs with a confidence. It also counts interaction lines,
 * self-loops, repeated pairs and pairs below the minimum score, and records the first line of each
 * identifier. A refused file exits with status 1 and a message naming the file and usually the
 * line; death tests check these in a child process.
 */
#include "prepare/network_input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// The network as "ids | a b conf, ..." for comparison.
std::string dump(const SpeciesNetwork& net) {
  // Renders the identifiers, then "|", then each edge as "a-b:conf". std::to_string gives six
  // decimals, so 0.8 becomes "0.800000" and substr(0, 5) keeps "0.800".
  std::string s;
  for (const auto& id : net.ids) s += std::string(id) + " ";
  s += "|";
  for (const NetworkEdge& e : net.edges)
    s += " " + std::string(net.ids[e.first]) + "-" + std::string(net.ids[e.second]) + ":" +
         std::to_string(e.confidence).substr(0, 5);
  return s;
}

}  // namespace

TEST(NetworkInput, FormatsHeadersAndDrops) {
  constexpr auto Auto = NetworkFormat::Auto, Edges = NetworkFormat::EdgeList,
                 Links = NetworkFormat::Links;
  // One case per file: the text and requested format go in; the expected dump, detected format,
  // weighted flag and four counters come out.
  struct Case {
    const char* name;
    const char* text;
    NetworkFormat asked;
    double minScore;
    const char* network;
    NetworkFormat found;
    bool weighted;
    std::size_t lines, selfLoops, repeated, below;
  } cases[] = {
      {"edge list without header", "b c\na b\n", Auto, 0, "a b c | a-b:1.000 b-c:1.000", Edges,
       false, 2, 0, 0, 0},
      {"a two-column first line is an interaction", "gene1 gene2\ngene2 gene3", Edges, 0,
       "gene1 gene2 gene3 | gene1-gene2:1.000 gene2-gene3:1.000", Edges, false, 2, 0, 0, 0},
      {"tandrel's own header, repeats either way keep the best confidence",
       "INTERACTOR_A INTERACTOR_B CONF_VAL\nb a 0.3\na b 0.8\nc c 0.5\na b 0.1\nc c 0.2\n", Auto, 0,
       "a b | a-b:0.800", Edges, true, 5, 1, 1, 0},
      {"a header recognised by its third column", "source target weight\nx y 0.25\n", Auto, 0,
       "x y | x-y:0.250", Edges, true, 1, 0, 0, 0},
      {"comments, blank lines and CRLF line ends", "# exported\r\n\r\n  \r\na b\r\n# end\r\n", Auto,
       0, "a b | a-b:1.000", Edges, false, 1, 0, 0, 0},
      {"byte order of identifiers", "b B\nA a\n", Auto, 0, "A B a b | A-a:1.000 B-b:1.000", Edges,
       false, 2, 0, 0, 0},
      {"links file, both directions, minimum score inclusive",
       "protein1 protein2 combined_score\n9.P1 9.P2 900\n9.P2 9.P1 900\n9.P5 9.P6 399\n"
       "9.P3 9.P4 400\n9.P4 9.P4 999\n",
       Auto, 400, "9.P1 9.P2 9.P3 9.P4 | 9.P1-9.P2:0.900 9.P3-9.P4:0.400", Links, true, 5, 1, 1, 1},
      {"links file: interactions below the cut count once, whichever way listed",
       "protein1 protein2 combined_score\np q 300\nq p 300\nr s 500\ns r 500\np r 390\n"
       "r p 410\nq s 100\n",
       Auto, 400, "p r s | p-r:0.410 r-s:0.500", Links, true, 7, 0, 2, 2},
      {"detailed links file",
       "protein1 protein2 neighborhood fusion cooccurence coexpression "
       "experimental database textmining combined_score\n"
       "p q 0 0 0 62 0 0 120 150\n",
       Links, 0, "p q | p-q:0.150", Links, true, 1, 0, 0, 0},
  };
  // The counters count pairs, not lines. In the third case, a-b is listed three times yet adds 1
  // to repeated, and c c listed twice adds 1 to selfLoops. Links scores are divided by 1000 (900
  // gives 0.900), and 400 passes a minimum of 400. An edge list without confidences gives every
  // edge 1.000 and weighted false. In the second links case, p r 390 and r p 410 keep 0.410 and
  // count as repeated, not below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeciesNetwork net;
    // The first argument pairs a species name with the file path.
    readNetworkFile({"X", writeFile(scratchDir(), "x.txt", c.text)}, c.asked, c.minScore, net);
    EXPECT_EQ(dump(net), c.network);
    EXPECT_EQ(net.format, c.found);
    EXPECT_EQ(net.weighted, c.weighted);
    EXPECT_EQ(net.interactionLines, c.lines);
    EXPECT_EQ(net.selfLoops, c.selfLoops);
    EXPECT_EQ(net.repeated, c.repeated);
    EXPECT_EQ(net.belowMinScore, c.below);
  }
}

TEST(NetworkInput, FirstLineOfEachIdentifier) {
  SpeciesNetwork net;
  readNetworkFile({"X", writeFile(scratchDir(), "x.txt", "# c\nz y\n\ny x\n")}, NetworkFormat::Auto,
                  0, net);
  ASSERT_EQ(net.ids.size(), 3u);
  EXPECT_EQ(net.idLine, (std::vector<std::size_t>{4, 2, 2}));  // x, y, z
  // A line below --min-score is not where an identifier of the network is.
  readNetworkFile({"X", writeFile(scratchDir(), "x.txt",
                                  "protein1 protein2 combined_score\nx y 100\nx z 900\n")},
                  NetworkFormat::Auto, 400, net);
  EXPECT_EQ(net.idLine, (std::vector<std::size_t>{3, 3}));  // x, z
}

TEST(NetworkInput, CompressedFilesReadAsPlainOnes) {
  // b a and a b at 700 form one repeated pair; c a at 300 falls below 400.
  const std::string text = "protein1 protein2 combined_score\nb a 700\na b 700\nc a 300\n";
  const std::string dir = scratchDir();
  SpeciesNetwork plain, compressed;
  readNetworkFile({"X", writeFile(dir, "x.txt", text)}, NetworkFormat::Auto, 400, plain);
  readNetworkFile({"X", writeFile(dir, "x.txt.gz", gzipped(text))}, NetworkFormat::Auto, 400,
                  compressed);
  EXPECT_EQ(dump(compressed), dump(plain));
  EXPECT_EQ(compressed.repeated, 1u);
  EXPECT_EQ(compressed.belowMinScore, 1u);
  EXPECT_EQ(compressed.format, NetworkFormat::Links);
}

TEST(NetworkInputDeathTest, RefusedFilesNameTheFileAndTheLine) {
  constexpr auto Auto = NetworkFormat::Auto, Edges = NetworkFormat::EdgeList,
                 Links = NetworkFormat::Links;
  const char* linksHeader = "protein1 protein2 combined_score\n";
  // Stored (level 0), so one changed byte garbles a confidence and only the check value at the
  // end tells the damage.
  std::string garbled = gzipped("a b 0.5\nc d 0.25\ne f 0.75\n", 0);
  garbled[garbled.find("0.25") + 2] = 'x';
  struct Case {
    const char* name;
    std::string text;
    NetworkFormat asked;
    double minScore;
    const char* condition;
  } cases[] = {
      {"one column", "a b\nc\n", Auto, 0, "line 2: expected two identifiers, found one column"},
      {"four columns", "a b\nc d 0.5 x\n", Auto, 0,
       "line 2: found 4 columns; an edge list has two identifiers and an optional confidence"},
      {"confidence on some lines only", "# c\na b 0.5\nc d\n", Auto, 0,
       "line 3: 2 columns, but line 2 has 3; give a confidence on every line or on none"},
      {"confidence not a number", "a b 0.5\nc d high\n", Auto, 0,
       "line 2: confidence 'high' is not a number"},
      {"confidence above 1", "INTERACTOR_A INTERACTOR_B CONF_VAL\na b 1.5\n", Auto, 0,
       "line 2: confidence 1.5 outside [0, 1]"},
      {"confidence below 0", "a b 0.5\nc d -0.1\n", Auto, 0,
       "line 2: confidence -0.1 outside [0, 1]"},
      {"links line too short", std::string(linksHeader) + "p1 p2 700\np3 p4\n", Auto, 0,
       "line 3: expected 3 columns as in the header, found 2"},
      {"links score not a number", std::string(linksHeader) + "p1 p2 high\n", Auto, 0,
       "line 2: combined_score 'high' is not a number"},
      {"links score above 1000", std::string(linksHeader) + "p1 p2 1200\n", Auto, 0,
       "line 2: combined_score 1200 outside [0, 1000]"},
      {"links asked, edge list found", "a b\n", Links, 0,
       "line 1: expected the links header 'protein1 protein2 ... combined_score' "
       "(--network-format links)"},
      {"links asked, empty file", "", Links, 0, "line 1: expected the links header"},
      {"edge list asked, links found", std::string(linksHeader) + "p1 p2 700\n", Edges, 0,
       "line 1: a links header in a file read as an edge list (--network-format edges)"},
      {"only self-loops", "a a\nb b\n", Auto, 0,
       "no interaction left for species X (2 interaction lines, 2 self-loops); every species "
       "needs at least one"},
      {"all below the minimum score", std::string(linksHeader) + "p1 p2 300\n", Auto, 400,
       "no interaction left for species X (1 interaction line, 1 below --min-score); every "
       "species needs at least one"},
      {"empty file", "", Auto, 0,
       "no interaction left for species X (0 interaction lines); every species needs at least one"},
      {"truncated gzip data", gzipped("a b\nc d\n").substr(0, 15), Auto, 0,
       "damaged or truncated gzip data (the data ends before the compressed stream does)"},
      {"a line garbled by damage blames the damage", garbled, Auto, 0,
       "damaged or truncated gzip data (incorrect data check)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "x.txt", c.text);
    SpeciesNetwork net;
    EXPECT_EXIT(readNetworkFile({"X", file}, c.asked, c.minScore, net), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
  SpeciesNetwork net;
  // A file that cannot be opened is refused before any line is read.
  EXPECT_EXIT(readNetworkFile({"X", scratchDir() + "/missing.txt"}, Auto, 0, net),
              ExitedWithCode(1), HasSubstr("missing.txt: cannot open the network file"));
}
