/*
 * Tests the data-description loaders. A description names a data directory, a file suffix ("-" for
 * none), a species count and that many species names. The loaders read one .evals similarity file
 * per ordered species pair and then one .tab network per species. The full loader, the names-only
 * loader that announces each file, and the quiet name and pair loaders must all give the same
 * first-seen identifier order. indexNodes then sorts identifiers into dense indices, and the death
 * tests check that bad descriptions and missing networks stop with exit code 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/console.h"
#include "driver/node_index.h"
#include "input/data_description.h"
#include "test_support.h"

#include <sys/stat.h>

#include <cstdio>

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Three species whose files show the reading order: every identifier is first met in the
// file that is read first, so idList's first-seen order tells the order of the files.
std::string threeSpecies(const std::string& suffix) {
  const std::string dir = scratchDir();
  const std::string nets = dir + "/nets";
  // A file named "nets" is written and then removed, so that mkdir can create a directory under
  // that name.
  writeFile(dir, "nets", "");
  std::remove(nets.c_str());
  mkdir(nets.c_str(), 0755);
  writeFile(nets, "A-A" + suffix + ".evals", "a1 a2 3\n");
  writeFile(nets, "A-B" + suffix + ".evals", "a3 b1 10\n");
  writeFile(nets, "A-C" + suffix + ".evals", "a4 c1 0.5\n");
  writeFile(nets, "B-B" + suffix + ".evals", "b2 b3 1\n");
  writeFile(nets, "B-A" + suffix + ".evals", "b9 a9 1\n");  // wrong order: never opened
  // B-C is missing: it contributes nothing.
  writeFile(nets, "C-C" + suffix + ".evals", "c2 c3 2\n");
  // Each network starts with a header line; B's carries a CONF_VAL column, and its value 0.5 is
  // kept for that pair.
  writeFile(nets, "A" + suffix + ".tab", "INTERACTOR_A INTERACTOR_B\na5 a1\n");
  writeFile(nets, "B" + suffix + ".tab", "INTERACTOR_A INTERACTOR_B CONF_VAL\nb4 b1 0.5\n");
  writeFile(nets, "C" + suffix + ".tab", "INTERACTOR_A INTERACTOR_B\nc1 c4\n");
  return dir;
}

}  // namespace

TEST(Loading, FullLoadingReadsEveryFileInOrder) {
  for (const std::string suffix : {"", "_v2"}) {
    SCOPED_TRACE("suffix '" + suffix + "'");
    const std::string dir = threeSpecies(suffix);
    // Names over several lines, in any order, with tokens after the n-th name.
    const std::string desc = writeFile(
        dir, "data.in", dir + "/nets " + (suffix.empty() ? "-" : suffix) + "\n3 C\nA\n  B extra\n");
    VecStr spList;
    NodeRegistry nodes;
    PairTable blast, intxns;
    const Console c =
        captureConsole([&] { grabSequenceAndInteractionData(desc, spList, nodes, blast, intxns); });
    // Five similarity lines are counted: B-A is never opened and B-C does not exist.
    EXPECT_EQ(c.err, "The number of Blast Score totally: 5\n");
    EXPECT_EQ(joined(spList), "A,B,C,");
    // The similarity files are read first, A-A, A-B, A-C, B-B and C-C, and the networks after
    // them, which is why a5, b4 and c4 come last.
    EXPECT_EQ(joined(nodes.idList), "a1,a2,a3,b1,a4,c1,b2,b3,c2,c3,a5,b4,c4,");
    EXPECT_EQ(blast.entries.size(), 5u);
    EXPECT_EQ(intxns.entries.size(), 3u);
    // Each progress line is followed by 63 backspaces. The total 6 is the number of species pairs
    // with i <= j for three species, including the missing B-C.
    const std::string bs(63, '\b');
    EXPECT_EQ(c.out,
              "Grabing BlastScore....\n"
              "Finished : 1 | Total : 6" +
                  bs + "Finished : 2 | Total : 6" + bs + "Finished : 3 | Total : 6" + bs +
                  "Finished : 4 | Total : 6" + bs + "Finished : 5 | Total : 6" + bs +
                  "Finished : 6 | Total : 6" + bs + "Reeading Network Edge......\n");
  }
}

TEST(Loading, SimilarityScoresComeInIdentifierOrderLastLineWinning) {
  // Identifiers met in another order than their own: the table is in the order the dense
  // indices will have, whatever the threads, so indexing keeps it as it is.
  const std::string dir = scratchDir();
  writeFile(dir, "A-A.evals", "z1 a1 1\nz2 a0 5\n");
  writeFile(dir, "A-B.evals", "a2 b9 2\nz1 b1 3\na2 b9 4\n");
  writeFile(dir, "A.tab", "INTERACTOR_A INTERACTOR_B\na0 a1\n");
  writeFile(dir, "B.tab", "INTERACTOR_A INTERACTOR_B\nb1 b9\n");
  // The species come on the same line as the directory and the suffix.
  const std::string desc = writeFile(dir, "data.in", dir + " - 2 A B");
  for (const int threads : {1, 2}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    VecStr spList;
    NodeRegistry nodes;
    PairTable blast, intxns;
    const Console c = captureConsole(
        [&] { grabSequenceAndInteractionData(desc, spList, nodes, blast, intxns, threads); });
    // The file has five lines, but the repeated a2 b9 pair counts once, giving 4.
    EXPECT_EQ(c.err, "The number of Blast Score totally: 4\n");
    EXPECT_EQ(joined(nodes.idList), "z1,a1,z2,a0,a2,b9,b1,");
    std::string pairs;
    for (const PairEntry& e : blast.entries)
      pairs += nodes.idList[static_cast<std::size_t>(e.first)] + " " +
               nodes.idList[static_cast<std::size_t>(e.second)] + " " + formatReal(e.value) + ",";
    // Each pair is written with its smaller identifier first and sorted by that identifier; a2 b9
    // keeps 4, the value of the later line.
    EXPECT_EQ(pairs, "a0 z2 5,a1 z1 1,a2 b9 4,b1 z1 3,");
  }
}

TEST(Loading, NamesOnlyLoadingAnnouncesEachSimilarityFile) {
  const std::string dir = threeSpecies("");
  // The species are listed in the order B C A, yet the files are announced in sorted order.
  const std::string desc = writeFile(dir, "data.in", dir + "/nets - 3 B C A");
  VecStr spList;
  NodeRegistry nodes;
  const std::string err = captureStderr([&] { grabSequenceData(desc, spList, nodes); });
  const std::string pre = "blast file: (for reading protein names only)" + dir + "/nets/";
  // The missing B-C.evals is announced as well.
  EXPECT_EQ(err, pre + "A-A.evals\n" + pre + "A-B.evals\n" + pre + "A-C.evals\n" + pre +
                     "B-B.evals\n" + pre + "B-C.evals\n" + pre + "C-C.evals\n");
  EXPECT_EQ(joined(nodes.idList), "a1,a2,a3,b1,a4,c1,b2,b3,c2,c3,a5,b4,c4,");
}

TEST(Loading, QuietNamesOnlyLoadingWritesNothing) {
  const std::string dir = threeSpecies("");
  const std::string desc = writeFile(dir, "data.in", dir + "/nets - 3 B C A");
  VecStr spList;
  NodeRegistry nodes;
  const Console c = captureConsole([&] { grabNodeNames(desc, spList, nodes); });
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(joined(spList), "A,B,C,");
  EXPECT_EQ(joined(nodes.idList), "a1,a2,a3,b1,a4,c1,b2,b3,c2,c3,a5,b4,c4,");
  // id2sp gives the species of each identifier in load order.
  EXPECT_EQ(joined(nodes.id2sp), "A,A,A,B,A,C,B,B,C,C,A,B,C,");
}

TEST(Loading, QuietPairLoadingKeepsInteractionsAndPairsOfTwoSpecies) {
  const std::string dir = threeSpecies("");
  // a7 comes after b1, so its pair turns round; a repeated pair stays repeated.
  writeFile(dir + "/nets", "A-B.evals", "a3 b1 10\na7 b1 1\na3 b1 2\n");
  const std::string desc = writeFile(dir, "data.in", dir + "/nets - 3 B C A");
  VecStr spList;
  NodeRegistry nodes;
  PairTable intxns;
  // {9, 9} checks that the loader empties the vector before filling it.
  std::vector<std::pair<int, int>> similar{{9, 9}};
  const Console c =
      captureConsole([&] { grabNamesAndPairs(desc, spList, nodes, intxns, similar); });
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.out, "");
  EXPECT_EQ(joined(nodes.idList), "a1,a2,a3,b1,a7,a4,c1,b2,b3,c2,c3,a5,b4,c4,");
  // The files of one species (A-A, B-B, C-C) give no pair.
  EXPECT_EQ(similar, (std::vector<std::pair<int, int>>{{2, 3}, {3, 4}, {2, 3}, {5, 6}}));
  // Interactions as the full loader keeps them: smaller identifier first, in key order.
  EXPECT_EQ(describeTable(intxns), describeTable([] {
              PairTable t;
              addPair(t, 0, 11, 1.0);  // a1 a5
              addPair(t, 3, 12, 0.5);  // b1 b4
              addPair(t, 6, 13, 1.0);  // c1 c4
              finalizePairs(t, 14);
              return t;
            }()));
}

TEST(Loading, ZeroSpeciesReadsNothing) {
  const std::string desc = writeFile(scratchDir(), "data.in", "nowhere - 0");
  VecStr spList{"old"};
  NodeRegistry nodes;
  PairTable blast, intxns;
  captureConsole([&] { grabSequenceAndInteractionData(desc, spList, nodes, blast, intxns); });
  // A count of 0 clears spList and never opens the "nowhere" directory.
  EXPECT_TRUE(spList.empty());
  EXPECT_TRUE(nodes.idList.empty());
}

TEST(Loading, IndexingSortsAndRemapsToDenseIndices) {
  NodeRegistry nodes;
  // Load order is q2, p1, Q0, p0, so q2 is load number 0 and p0 is 3.
  nodes.idList = {"q2", "p1", "Q0", "p0"};
  nodes.id2sp = {"Q", "P", "Q", "P"};
  PairTable t;
  addPair(t, 1, 0, 0.5);   // (p1, q2)
  addPair(t, 3, 2, 0.25);  // (p0, Q0): "Q0" sorts first, so the key turns round
  VecStr idList;
  StrHash2Int id2idx;
  VecInt idx2sp, loadToDense;
  indexNodes(nodes, {"P", "Q"}, idList, id2idx, idx2sp, loadToDense);
  // Byte-wise sorting puts uppercase "Q0" before the lowercase identifiers.
  EXPECT_EQ(joined(idList), "Q0,p0,p1,q2,");
  EXPECT_EQ(id2idx.at("Q0"), 0);
  EXPECT_EQ(id2idx.at("q2"), 3);
  // idx2sp holds each node's position in the species list {"P","Q"}: Q0 and q2 are 1.
  EXPECT_EQ(idx2sp, (VecInt{1, 0, 0, 1}));
  orientSmallerFirst(t);  // what the readers do by identifier: done here by load number
  // loadToDense maps 0→3, 1→2, 2→0, 3→1. The first pair goes (1,0) → (0,1) → (3,2) → (2,3), and
  // the second (3,2) → (2,3) → (0,1).
  remapPairs(t, loadToDense);
  orientSmallerFirst(t);
  // finalizePairs is expected to sort the entries, so (0,1) comes before (2,3).
  finalizePairs(t, 4);
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(t.entries[0].first, 0);
  EXPECT_EQ(t.entries[0].second, 1);
  EXPECT_EQ(t.entries[1].first, 2);
  EXPECT_EQ(t.entries[1].second, 3);
}

TEST(LoadingDeathTest, UnusableDescriptionsStop) {
  struct Case {
    const char* name;
    const char* text;
    const char* condition;
  } cases[] = {
      {"empty", "", "expected a data directory, a file suffix and a species count"},
      {"count not a number", "nets - two A B", "species count 'two' is not a whole number"},
      {"negative count", "nets - -1", "species count '-1' is not a whole number of 0 or more"},
      {"fewer names than the count", "nets - 3 A B",
       "the species count is 3 but only 2 species names follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string desc = writeFile(scratchDir(), "data.in", c.text);
    VecStr spList;
    NodeRegistry nodes;
    EXPECT_EXIT(grabSequenceData(desc, spList, nodes), ExitedWithCode(1),
                HasSubstr("Error: " + desc + ": " + c.condition));
  }
  VecStr spList;
  NodeRegistry nodes;
  EXPECT_EXIT(grabSequenceData("/nonexistent/data.in", spList, nodes), ExitedWithCode(1),
              HasSubstr("/nonexistent/data.in: cannot open the data-description file"));
  const std::string folder = scratchDir();
  // A directory given as the description is rejected before any attempt to read it.
  EXPECT_EXIT(grabSequenceData(folder, spList, nodes), ExitedWithCode(1),
              HasSubstr(folder + ": not a regular file (a directory?)"));
}

TEST(LoadingDeathTest, MissingNetworkStopsAlsoWhenNamesOnly) {
  const std::string dir = threeSpecies("");
  std::remove((dir + "/nets/B.tab").c_str());
  const std::string desc = writeFile(dir, "data.in", dir + "/nets - 3 A B C");
  VecStr spList;
  NodeRegistry nodes;
  // Even names-only loading needs every network file.
  EXPECT_EXIT(grabSequenceData(desc, spList, nodes), ExitedWithCode(1),
              HasSubstr("nets/B.tab: cannot open the network file"));
}
