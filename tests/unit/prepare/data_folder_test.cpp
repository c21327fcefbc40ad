/*
 * Checks writeDataFolder and checkOutputFolder. The tests cover the tree written for two parsed
 * networks and their hits, with and without a species prefix. They also show that an existing
 * folder loses only its nets/ and data.in, and that each refusal exits with code 1 and leaves the
 * folder as it was. build reads small text files into a World through readNetworkFile,
 * buildProteinTable and readSearchHits. listing turns a tree into its sorted relative paths so a
 * layout compares as one string.
 */
#include "prepare/data_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Two species, A weighted, B not, and hits in A-A, A-B and B-B, read from small files.
struct World {
  std::vector<SpeciesNetwork> nets{2};
  ProteinTable table;
  SearchHits hits;
};

std::string hit(const std::string& q, const std::string& s, const std::string& bits) {
  // Makes a tab-separated line of twelve columns: query, subject, fixed middle columns, and the
  // bit score last as given text.
  return q + "\t" + s + "\t90\t100\t10\t0\t1\t100\t1\t100\t1e-20\t" + bits + "\n";
}

void build(World& w) {
  const std::string dir = scratchDir();
  // A's lines carry a confidence and put the larger identifier first; the expected A.tab shows
  // each edge re-ordered (a1 a2, a2 a3) under a CONF_VAL header, while B's two-column file gets no
  // CONF_VAL.
  readNetworkFile({"A", writeFile(dir, "a.txt", "a2 a1 0.333\na3 a2 1\n")}, NetworkFormat::Auto, 0,
                  w.nets[0]);
  readNetworkFile({"B", writeFile(dir, "b.txt", "b1 b2\n")}, NetworkFormat::Auto, 0, w.nets[1]);
  buildProteinTable(w.nets, false, w.table);
  // The expected evals files show each hit filed under its species pair in list order, with A's
  // identifier first (b2 a1 becomes A-B "a1 b2"), and the score text kept as written, such as
  // 186.866185 and 1e-05.
  readSearchHits({writeFile(dir, "s.tsv",
                            hit("b2", "a1", "186.866185") + hit("a3", "a1", "1e-05") +
                                hit("b1", "b2", "1000") + hit("a2", "b1", "42.5"))},
                 ScoreColumn::BitScore, w.table, w.hits);
}

std::string listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    names.push_back(std::filesystem::relative(e.path(), dir).string());
  // Sorting removes any dependence on directory iteration order; the recursive walk also lists
  // nets/ contents.
  std::sort(names.begin(), names.end());
  std::string s;
  for (const auto& n : names) s += n + " ";
  return s;
}

}  // namespace

TEST(DataFolder, WritesWhatTandrelReads) {
  World w;
  build(w);
  for (bool prefix : {false, true}) {
    SCOPED_TRACE(prefix ? "with the species prefix" : "plain identifiers");
    const std::string out = scratchDir() + "/out";  // not there yet: created
    writeDataFolder(out, w.nets, w.table, w.hits, prefix);
    EXPECT_EQ(listing(out),
              "data.in nets nets/A-A.evals nets/A-B.evals nets/A.tab nets/B-B.evals nets/B.tab ");
    EXPECT_EQ(readFile(out + "/data.in"), "nets - 2 A B\n");
    // With the prefix, every written identifier is preceded by its species name and '|'.
    const std::string a = prefix ? "A|" : "", b = prefix ? "B|" : "";
    EXPECT_EQ(readFile(out + "/nets/A.tab"), "INTERACTOR_A INTERACTOR_B CONF_VAL\n" + a + "a1 " +
                                                 a + "a2 0.333\n" + a + "a2 " + a + "a3 1\n");
    EXPECT_EQ(readFile(out + "/nets/B.tab"),
              "INTERACTOR_A INTERACTOR_B\n" + b + "b1 " + b + "b2\n");
    EXPECT_EQ(readFile(out + "/nets/A-A.evals"), a + "a1 " + a + "a3 1e-05\n");
    EXPECT_EQ(readFile(out + "/nets/A-B.evals"),
              a + "a1 " + b + "b2 186.866185\n" + a + "a2 " + b + "b1 42.5\n");
    EXPECT_EQ(readFile(out + "/nets/B-B.evals"), b + "b1 " + b + "b2 1000\n");
  }
}

TEST(DataFolder, ReplacesOnlyNetsAndDataIn) {
  World w;
  build(w);
  const std::string out = scratchDir();
  mkdir((out + "/nets").c_str(), 0755);
  writeFile(out + "/nets", "Z-Z.evals", "z1 z2 5\n");  // from an earlier run: must go
  writeFile(out, "data.in", "nets - 1 Z\n");
  // clusters.txt and Temp are outside what writeDataFolder replaces, so the listing below expects
  // both to remain.
  writeFile(out, "clusters.txt", "kept\n");
  mkdir((out + "/Temp").c_str(), 0755);
  writeDataFolder(out, w.nets, w.table, w.hits, false);
  EXPECT_EQ(listing(out),
            "Temp clusters.txt data.in nets nets/A-A.evals nets/A-B.evals nets/A.tab "
            "nets/B-B.evals nets/B.tab ");
  EXPECT_EQ(readFile(out + "/data.in"), "nets - 2 A B\n");
  EXPECT_EQ(readFile(out + "/clusters.txt"), "kept\n");
}

TEST(DataFolderDeathTest, RefusalsLeaveTheFolderAsItWas) {
  const std::string dir = scratchDir();
  const std::string full = dir + "/full", empty = dir + "/empty";
  mkdir(full.c_str(), 0755);
  mkdir(empty.c_str(), 0755);
  writeFile(full, "notes.txt", "x\n");
  const std::string file = writeFile(dir, "plain.txt", "x\n");
  // These three calls return: a missing folder, an empty one, and a non-empty one with force.
  checkOutputFolder(dir + "/missing", false);
  checkOutputFolder(empty, false);
  checkOutputFolder(full, true);
  EXPECT_EXIT(checkOutputFolder(full, false), ExitedWithCode(1),
              HasSubstr("Error: " + full +
                        ": the output folder is not empty; give --force to replace its nets/ and "
                        "data.in"));
  EXPECT_EXIT(checkOutputFolder(file, true), ExitedWithCode(1),
              HasSubstr("Error: " + file + ": exists and is not a folder"));

  World w;
  build(w);
  // Creating a folder under a regular file fails, and the message ends with the system's error
  // text.
  EXPECT_EXIT(
      writeDataFolder(file + "/out", w.nets, w.table, w.hits, false), ExitedWithCode(1),
      HasSubstr("Error: " + file + "/out: cannot create the output folder: Not a directory"));

  // data.in cannot be replaced (a folder holds its name): the earlier nets/ comes back, and
  // neither the new files nor the working folder stay behind.
  const std::string out = dir + "/out";
  mkdir(out.c_str(), 0755);
  mkdir((out + "/nets").c_str(), 0755);
  writeFile(out + "/nets", "Z.tab", "old\n");
  // A non-empty folder named data.in blocks the final move. The expected listing shows nets/Z.tab
  // restored and no new files or working folder left behind.
  mkdir((out + "/data.in").c_str(), 0755);
  writeFile(out + "/data.in", "keep", "x\n");
  EXPECT_EXIT(writeDataFolder(out, w.nets, w.table, w.hits, false), ExitedWithCode(1),
              HasSubstr("Error: " + out + "/data.in: cannot move the file into place"));
  EXPECT_EQ(listing(out), "data.in data.in/keep nets nets/Z.tab ");
}
