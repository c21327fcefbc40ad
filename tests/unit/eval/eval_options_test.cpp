#include "eval/eval_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

using testing::AllOf;
using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

EvalOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tandrel-eval");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  EvalOptions options;
  parseEvalOptions(static_cast<int>(args.size()), argv.data(), options);
  return options;
}

}  // namespace

TEST(EvalOptions, AcceptedCommandLines) {
  const EvalOptions plain = parse({"c.txt"});
  EXPECT_EQ(plain.clusterFile, "c.txt");
  EXPECT_EQ(plain.dataFile, "");
  EXPECT_EQ(plain.truthPath, "");
  EXPECT_EQ(plain.minAnnotated, 2);
  EXPECT_FALSE(plain.json);
  EXPECT_EQ(plain.svgFile, "");

  const EvalOptions all = parse({"--json", "--data", "data.in", "c.txt", "--truth=truth/",
                                 "--min-annotated", "3", "--svg", "f.svg", "--min-annotated= +1 "});
  EXPECT_EQ(all.clusterFile, "c.txt");
  EXPECT_EQ(all.dataFile, "data.in");
  EXPECT_EQ(all.truthPath, "truth/");
  EXPECT_EQ(all.minAnnotated, 1);  // the last repeat wins
  EXPECT_TRUE(all.json);
  EXPECT_EQ(all.svgFile, "f.svg");

  const EvalOptions exports =
      parse({"c.txt", "--data=d.in", "--compare", "o.txt", "--table", "t.tsv", "--groups=g.tsv",
             "--orthoxml", "o.xml", "--graphml", "g.graphml", "--graph-svg", "g.svg",
             "--graph-clusters", "1000"});
  EXPECT_EQ(exports.compareFile, "o.txt");
  EXPECT_EQ(exports.tableFile, "t.tsv");
  EXPECT_EQ(exports.groupsFile, "g.tsv");
  EXPECT_EQ(exports.orthoxmlFile, "o.xml");
  EXPECT_EQ(exports.graphmlFile, "g.graphml");
  EXPECT_EQ(exports.graphSvgFile, "g.svg");
  EXPECT_EQ(exports.graphClusters, 1000);
  EXPECT_EQ(plain.graphClusters, 30);
  EXPECT_EQ(parse({"c.txt", "--compare", "o.txt"}).compareFile, "o.txt");  // no data needed
}

TEST(EvalOptionsDeathTest, RefusedCommandLinesShowTheUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no cluster file", {"--json"}, "Error: no cluster file given\n"},
      {"two cluster files", {"a.txt", "b.txt"}, "Error: a second cluster file 'b.txt'"},
      {"unknown option", {"c.txt", "--truths", "t"}, "Error: unknown option '--truths'"},
      {"one dash is no option", {"c.txt", "-json"}, "Error: a second cluster file '-json'"},
      {"value missing at the end", {"c.txt", "--data"}, "Error: option '--data' needs a value"},
      {"empty value", {"c.txt", "--data="}, "Error: option '--data' needs a value"},
      {"value on a flag", {"c.txt", "--json=yes"}, "Error: option '--json' takes no value"},
      {"threshold 0",
       {"c.txt", "--min-annotated", "0"},
       "Error: --min-annotated '0' is not a whole number of 1 or more"},
      {"threshold not a number",
       {"c.txt", "--min-annotated=2.5"},
       "Error: --min-annotated '2.5' is not a whole number of 1 or more"},
      {"value on --help", {"c.txt", "--help=1"}, "Error: option '--help' takes no value"},
      {"graph clusters 0",
       {"c.txt", "--graph-clusters=0"},
       "Error: --graph-clusters '0' is not a whole number from 1 to 1000"},
      {"graph clusters beyond a readable picture",
       {"c.txt", "--graph-clusters", "1001"},
       "Error: --graph-clusters '1001' is not a whole number from 1 to 1000"},
      {"table without data",
       {"c.txt", "--table", "t.tsv"},
       "Error: --table needs --data: the species and interactions of the proteins come from "
       "the data"},
      {"picture without data",
       {"c.txt", "--graph-svg", "g.svg"},
       "Error: --graph-svg needs --data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(parse(c.args), ExitedWithCode(1),
                AllOf(HasSubstr(c.message), HasSubstr("Usage: tandrel-eval CLUSTERS [--data")));
  }
}

TEST(EvalOptionsDeathTest, HelpAndVersionPrintAndStop) {
  // Standard output joins standard error in the child, where the death test can read it.
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          parse({"c.txt", help, "--bogus"});
        },
        ExitedWithCode(0), testing::StartsWith("Usage: tandrel-eval CLUSTERS [--data"));
  }
  EXPECT_EXIT(
      {
        dup2(2, 1);
        parse({"--version", "c.txt"});
      },
      ExitedWithCode(0), testing::MatchesRegex("tandrel-eval [0-9]+\\.[0-9]+\\.[0-9]+.*\n"));
}
