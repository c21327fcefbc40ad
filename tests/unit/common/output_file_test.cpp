#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/output_file.h"
#include "test_support.h"

TEST(OutputFile, TakesItsNameOnlyWhenCommitted) {
  const std::string dir = scratchDir();
  const std::string file = writeFile(dir, "out.txt", "earlier\n");
  {
    OutputFile out(file);
    ASSERT_TRUE(out.isOpen());
    EXPECT_TRUE(out.write("new ", 4));
    EXPECT_EQ(readFile(file), "earlier\n");  // the earlier file stays until the commit
    EXPECT_EQ(filesIn(dir), "out.txt ");     // and nothing else is visible meanwhile
    EXPECT_TRUE(out.write("lines\n", 6));
    EXPECT_TRUE(out.commit());
  }
  EXPECT_EQ(readFile(file), "new lines\n");
  {
    OutputFile abandoned(file);
    abandoned.write("cut", 3);
  }  // neither committed nor kept
  EXPECT_EQ(readFile(file), "new lines\n");
  EXPECT_EQ(filesIn(dir), "out.txt ");

  OutputFile fresh(dir + "/fresh.txt");
  EXPECT_TRUE(fresh.commit());
  EXPECT_EQ(filesIn(dir), "fresh.txt out.txt ");
  EXPECT_FALSE(OutputFile(dir + "/no/such/folder.txt").isOpen());
}

TEST(OutputFile, ProblemsAreFoundBeforeAnyWork) {
  const std::string dir = scratchDir();
  writeFile(dir, "present.txt", "x");
  struct Case {
    std::string name;
    std::string problem;  // "" when the output can be written
  } cases[] = {
      {dir + "/new.txt", ""},
      {dir + "/present.txt", ""},
      {"/dev/null", ""},
      {dir, "is a directory"},
      {dir + "/missing/out.txt",
       "cannot be created in " + dir + "/missing (No such file or directory)"},
      {dir + "/" + std::string(300, 'n'), "cannot be created (File name too long)"},
      {dir + "/", "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outputProblem(c.name), c.problem);
  }
  EXPECT_EQ(filesIn(dir), "present.txt ");  // the checks leave nothing behind
}
