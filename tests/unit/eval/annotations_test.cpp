/*
 * Reads node-to-group annotations from one file or from every .fo file of a folder, and checks
 * both what they hold and which input makes the reader exit. dump writes each annotated node's
 * groups in node order, so a whole reading compares as one string. Groups are numbered in the
 * order first seen, nodes share EvalNodes numbering with the rest of the run, and a refused line
 * stops the run naming its file and line.
 */
#include "eval/annotations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Every annotated node as "node:group,group;" in node-number order.
std::string dump(const Annotations& truth, const EvalNodes& nodes) {
  std::string s;
  for (std::size_t n = 0; n < nodes.ids.size(); ++n) {
    const VecInt& groups = groupsOfNode(truth, static_cast<int>(n));
    if (groups.empty()) continue;
    s += nodes.ids[n] + ":";
    for (std::size_t i = 0; i < groups.size(); ++i)
      s += (i ? "," : "") + truth.groupNames[static_cast<std::size_t>(groups[i])];
    s += ";";
  }
  return s;
}

std::string makeFolder() {
  const std::string dir = scratchDir() + "_truth";
  mkdir(dir.c_str(), 0755);
  return dir;
}

}  // namespace

TEST(Annotations, OneFileWithSeveralGroupsPerNode) {
  EvalNodes nodes;
  nodeNumber(nodes, "u");  // a node met before, never annotated
  Annotations truth;
  const std::string file =
      writeFile(scratchDir(), "groups.txt", "n1\tG2\nn1 G1\n\n  \nn2   G1\r\nn1\tG2\n");
  readAnnotations(file, nodes, truth);
  EXPECT_EQ(dump(truth, nodes), "n1:G2,G1;n2:G1;");  // group numbers in first-seen order
  EXPECT_EQ(truth.annotatedNodes, 2);
  EXPECT_EQ(truth.groupNames.size(), 2u);
  EXPECT_EQ(truth.files, (VecStr{file}));
  EXPECT_TRUE(groupsOfNode(truth, nodeNumber(nodes, "u")).empty());
  // A node the reader never saw, whether numbered before or after reading, gets an empty group
  // list.
  EXPECT_TRUE(groupsOfNode(truth, nodeNumber(nodes, "met later")).empty());
}

TEST(Annotations, FolderReadsEveryFoFileInNameOrder) {
  const std::string dir = makeFolder();
  writeFile(dir, "B.fo", "b1 G1\n");
  writeFile(dir, "A.fo", "a1 G1\na1 G7\n");
  writeFile(dir, "notes.txt", "not an annotation line at all\n");
  // Only notes.txt, the file named just .fo and the folder C.fo stay out of the file list, as the
  // expectation below shows.
  writeFile(dir, ".fo", "hidden 1 2 3\n");
  mkdir((dir + "/C.fo").c_str(), 0755);  // a folder, not a file
  EvalNodes nodes;
  Annotations truth;
  readAnnotations(dir, nodes, truth);
  // Files are read in name order, A before B, though B was written first.
  EXPECT_EQ(truth.files, (VecStr{dir + "/A.fo", dir + "/B.fo"}));
  EXPECT_EQ(dump(truth, nodes), "a1:G1,G7;b1:G1;");
}

TEST(AnnotationsDeathTest, RefusedInputNamesTheFileAndLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* condition;
  } cases[] = {
      {"node without group", "n1 G1\n\nn2\n", "line 3: expected a node and a group"},
      {"three fields", "n1 G1 G2\n", "line 1: expected a node and a group"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "groups.txt", c.text);
    EvalNodes nodes;
    Annotations truth;
    EXPECT_EXIT(readAnnotations(file, nodes, truth), ExitedWithCode(1),
                HasSubstr("Error: " + file + ": " + c.condition));
  }
  // In a folder the error names the bad file itself, not the folder.
  const std::string dir = makeFolder();
  writeFile(dir, "A.fo", "a1 G1\n");
  const std::string bad = writeFile(dir, "B.fo", "b1\n");
  EvalNodes nodes;
  Annotations truth;
  EXPECT_EXIT(readAnnotations(dir, nodes, truth), ExitedWithCode(1),
              HasSubstr("Error: " + bad + ": line 1: expected a node and a group"));
  const std::string empty = makeFolder();
  writeFile(empty, "A.txt", "a1 G1\n");
  EXPECT_EXIT(readAnnotations(empty, nodes, truth), ExitedWithCode(1),
              HasSubstr("Error: " + empty + ": the annotation folder holds no .fo file\n"));
  EXPECT_EXIT(readAnnotations(empty + "/missing.fo", nodes, truth), ExitedWithCode(1),
              HasSubstr("Error: " + empty + "/missing.fo: cannot read the annotation file\n"));
}
