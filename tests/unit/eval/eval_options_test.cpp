/*
 * Tests parseEvalOptions on whole command lines through parse, which builds a real argv from a
 * list of strings. The accepted lines show that options may come before or after the cluster file,
 * that values follow either as the next argument or after '=', that a repeated single-valued
 * option keeps its last value while repeatable ones gather every value in order, and which
 * defaults an empty line leaves. The refused lines must exit with code 1, print a message and the
 * usage text. Help and version print to standard output and exit with code 0.
 */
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

// args is taken by value so the strings stay alive and writable while argv points into them. The
// program name is put first because argv[0] is no option, and argc counts only the real arguments,
// not the closing null.
EvalOptions parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tandrel-eval");
  std::vector<char*> argv;
  // On a non-const std::string, data() yields a char*, as argv needs.
  for (auto& a : args) argv.push_back(a.data());
  // Ends argv with a null pointer, as a real argv[argc] is.
  argv.push_back(nullptr);
  EvalOptions options;
  parseEvalOptions(static_cast<int>(args.size()), argv.data(), options);
  return options;
}

}  // namespace

TEST(EvalOptions, AcceptedCommandLines) {
  // Only the cluster file is given, so every other field checked here holds its default, for
  // example minAnnotated 2.
  const EvalOptions plain = parse({"c.txt"});
  EXPECT_EQ(plain.clusterFile, "c.txt");
  EXPECT_EQ(plain.dataFile, "");
  EXPECT_EQ(plain.truthPath, "");
  EXPECT_EQ(plain.minAnnotated, 2);
  EXPECT_FALSE(plain.json);
  EXPECT_EQ(plain.svgFile, "");

  // "--min-annotated= +1 " is read as 1 despite the surrounding spaces and the plus sign, and it
  // overrides the earlier 3 because it comes later.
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
  // graphClusters defaults to 30 and accepts the top of its range, 1000.
  EXPECT_EQ(plain.graphClusters, 30);
  // Unlike --table, --graph-svg and --keep-conserved, --compare is accepted without --data.
  EXPECT_EQ(parse({"c.txt", "--compare", "o.txt"}).compareFile, "o.txt");  // no data needed

  // Gene Ontology, evidence and names: the repeatable options gather every value.
  const EvalOptions go = parse({"c.txt",
                                "--go-annotations",
                                "a.gaf",
                                "--go-ontology=go.obo",
                                "--go-annotations=b.gaf.gz",
                                "--go-evidence",
                                "experimental",
                                "--go-id-column",
                                "symbol",
                                "--go-max-share",
                                "0.1",
                                "--go-shuffles",
                                "0",
                                "--go-seed",
                                "7",
                                "--go-species",
                                "1",
                                "--go-threads",
                                "2",
                                "--names",
                                "n.txt",
                                "--proteome",
                                "p1.fa",
                                "--proteome",
                                "p2.fa",
                                "--ncbi-taxon",
                                "A=9606",
                                "--ncbi-taxon=B=10090",
                                "--xml-version",
                                "0.3"});
  // Both spellings of --go-annotations add to one list, in the order given.
  EXPECT_EQ(go.goAnnotationFiles, (std::vector<std::string>{"a.gaf", "b.gaf.gz"}));
  EXPECT_EQ(go.goOntologyFile, "go.obo");
  EXPECT_EQ(go.goEvidence, "experimental");
  EXPECT_EQ(go.goIdColumn, "symbol");
  EXPECT_EQ(go.goMaxShare, 0.1);
  EXPECT_EQ(go.goShuffles, 0);
  EXPECT_EQ(go.goSeed, 7u);
  EXPECT_EQ(go.goSpecies, 1);
  EXPECT_EQ(go.goThreads, 2);
  EXPECT_EQ(go.proteomeFiles, (std::vector<std::string>{"p1.fa", "p2.fa"}));
  EXPECT_EQ(go.ncbiTaxa, (std::vector<std::string>{"A=9606", "B=10090"}));
  EXPECT_EQ(go.xmlVersion, "0.3");
  // The defaults checked against plain are xmlVersion 0.4, goShuffles 100 and goMaxShare 0.05.
  EXPECT_EQ(plain.xmlVersion, "0.4");
  EXPECT_EQ(plain.goShuffles, 100);
  EXPECT_EQ(plain.goMaxShare, 0.05);
  const EvalOptions kept = parse({"c.txt", "--data", "d.in", "--keep-linked", "0.5",
                                  "--keep-conserved", "2", "--pair-scores", "s.txt"});
  EXPECT_EQ(kept.keepLinked, 0.5);
  EXPECT_EQ(kept.keepConserved, 2);
  EXPECT_EQ(kept.pairScoresFile, "s.txt");
  // By default keepLinked is below 0, outside the 0 to 1 range that an accepted value must lie in.
  EXPECT_LT(plain.keepLinked, 0.0);
}

// Each message is matched as a substring, so a case may give only its start, as the --go-id-column
// case does. The ranges shown are: --min-annotated 1 or more, --graph-clusters 1 to 1000,
// --go-max-share above 0 up to 1, --keep-linked 0 to 1, --go-shuffles 0 to 100000 and --go-threads
// 1 to 1024. "-json", with one dash, is taken as a second cluster file.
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
      {"selection without data",
       {"c.txt", "--keep-conserved", "1"},
       "Error: --keep-conserved needs --data: the similarity files and the interactions"},
      {"annotations without an ontology",
       {"c.txt", "--go-annotations", "a.gaf"},
       "Error: --go-annotations needs --go-ontology"},
      {"ontology without annotations",
       {"c.txt", "--go-ontology", "go.obo"},
       "Error: --go-ontology needs --go-annotations"},
      {"evidence of no form",
       {"c.txt", "--go-evidence", "IDA,,IMP"},
       "Error: --go-evidence 'IDA,,IMP' is not 'all', 'experimental' or a comma list"},
      {"unknown column", {"c.txt", "--go-id-column", "2"}, "Error: --go-id-column '2' is not"},
      {"share 0",
       {"c.txt", "--go-max-share", "0"},
       "Error: --go-max-share '0' is not a number above 0 and up to 1"},
      {"linked share above 1",
       {"c.txt", "--keep-linked", "1.5"},
       "Error: --keep-linked '1.5' is not a number from 0 to 1"},
      {"negative shuffles",
       {"c.txt", "--go-shuffles", "-1"},
       "Error: --go-shuffles '-1' is not a whole number from 0 to 100000"},
      {"no thread",
       {"c.txt", "--go-threads", "0"},
       "Error: --go-threads '0' is not a whole number from 1 to 1024"},
      {"taxon without a number",
       {"c.txt", "--ncbi-taxon", "A=human"},
       "Error: --ncbi-taxon 'A=human' is not SPECIES=ID with a whole number as ID"},
      {"OrthoXML of no known version",
       {"c.txt", "--xml-version", "0.5"},
       "Error: --xml-version '0.5' is not 0.4 or 0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Beyond its own message, every refusal must also show the usage text.
    EXPECT_EXIT(parse(c.args), ExitedWithCode(1),
                AllOf(HasSubstr(c.message), HasSubstr("Usage: tandrel-eval CLUSTERS [--data")));
  }
}

TEST(EvalOptionsDeathTest, HelpAndVersionPrintAndStop) {
  // Standard output joins standard error in the child, where the death test can read it.
  for (const char* help : {"--help", "-h"}) {
    // "--bogus" after the help option is never reported: help prints the usage and exits with code
    // 0 before that argument can fail. "-h" is accepted as a short form, unlike "-json".
    EXPECT_EXIT(
        {
          dup2(2, 1);
          parse({"c.txt", help, "--bogus"});
        },
        ExitedWithCode(0), testing::StartsWith("Usage: tandrel-eval CLUSTERS [--data"));
  }
  // --version works even before the cluster file. MatchesRegex must match the whole output: three
  // dot-separated numbers, anything after them, then one line break.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        parse({"--version", "c.txt"});
      },
      ExitedWithCode(0), testing::MatchesRegex("tandrel-eval [0-9]+\\.[0-9]+\\.[0-9]+.*\n"));
}
