/*
 * Tests two steps of writing exports. checkExportPaths must refuse bad paths, exiting with code 1,
 * before anything is read or written. writeExports, after evaluate has filled an Evaluation, must
 * leave no export files behind when any write fails. Both tests check what is left in a scratch
 * folder with filesIn.
 */
#include "eval/export_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "eval_links.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

// The cluster-file case reaches the cluster file through ".." and the folder's own name. Only
// --groups is set, so the refusal comes from matching the cluster file, not from two exports
// clashing.
TEST(ExportFilesDeathTest, PathsAreCheckedBeforeAnythingIsRead) {
  const std::string dir = scratchDir();
  const std::string clusters = writeFile(dir, "c.txt", "a1 b1\n");
  const std::string existing = writeFile(dir, "old.tsv", "");
  mkdir((dir + "/folder").c_str(), 0755);
  struct Case {
    const char* name;
    std::string table, groups;
    std::string message;
  } cases[] = {
      {"one file twice", dir + "/x.tsv", dir + "/x.tsv",
       "Error: " + dir + "/x.tsv: named by both --table and --groups\n"},
      {"one file spelled two ways", existing, dir + "/./old.tsv",
       "Error: " + dir + "/./old.tsv: named by both --table and --groups\n"},
      {"the cluster file", "", dir + "/../" + dir.substr(dir.rfind('/') + 1) + "/c.txt",
       "--groups would replace the cluster file\n"},
      {"a missing folder", dir + "/none/t.tsv", "",
       "Error: " + dir + "/none/t.tsv: cannot be created in " + dir + "/none ("},
      {"a folder", dir + "/folder", "", "Error: " + dir + "/folder: is a directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EvalOptions options;
    options.clusterFile = clusters;
    options.tableFile = c.table;
    options.groupsFile = c.groups;
    EXPECT_EXIT(checkExportPaths(options), ExitedWithCode(1), HasSubstr(c.message));
  }
  EvalOptions fine;
  fine.clusterFile = clusters;
  fine.tableFile = dir + "/t.tsv";
  fine.groupsFile = existing;  // an earlier export is replaced, not refused
  // Passing the check creates no file: only the three entries the test made remain, listed in
  // order with a trailing space.
  checkExportPaths(fine);
  EXPECT_EQ(filesIn(dir), "c.txt folder old.tsv ");
}

TEST(ExportFilesDeathTest, AFailedWriteLeavesNoExportBehind) {
  const std::string dir = scratchDir();
  EvalOptions options;
  options.clusterFile = evalLinksFile("clusters.txt");
  options.dataFile = evalLinksData();
  options.tableFile = dir + "/t.tsv";
  options.groupsFile = dir + "/g.tsv";
  options.graphmlFile = "/dev/full";  // written after the tables: no room for a byte
  Evaluation result;
  evaluate(options, result);
  EXPECT_EXIT(writeExports(result), ExitedWithCode(1),
              HasSubstr("Error: /dev/full: cannot be written\n"));
  // The table and groups files come before the graph in the writing order, yet after the failure
  // neither is left in the folder.
  EXPECT_EQ(filesIn(dir), "");

  options.graphmlFile.clear();
  evaluate(options, result);
  writeExports(result);
  // Once the graph is left out, both tables are written. The groups file starts with a header of
  // cluster, one column per species of the data, then size.
  EXPECT_EQ(filesIn(dir), "g.tsv t.tsv ");
  EXPECT_EQ(readFile(dir + "/g.tsv").substr(0, 19), "cluster\tA\tB\tC\tsize\t");
}
