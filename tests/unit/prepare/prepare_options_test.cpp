/*
 * Tests parsePrepareOptions, which turns a command line into PrepareOptions. It accepts options
 * before and after the single output folder, in both "--opt value" and "--opt=value" forms.
 * Repeated --network, --proteome, --similarity and --id-map keep command-line order, and the last
 * value wins for single-valued options. A refused command line exits with status 1 after printing
 * "Error: ...", a blank line and the usage. --help and --version print and exit 0 even when an
 * unknown option follows.
 */
#include "prepare/prepare_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

PrepareOptions parse(std::vector<std::string> args) {
  // argv[0] is the program name, as it would be from the shell.
  args.insert(args.begin(), "tandrel-prepare");
  std::vector<char*> argv;
  // data() gives writable char pointers into the strings of args. args lives until parse returns,
  // so the pointers stay valid for the whole call.
  for (auto& a : args) argv.push_back(a.data());
  // argv ends with a null pointer as main's does; argc counts only the real arguments.
  argv.push_back(nullptr);
  return parsePrepareOptions(static_cast<int>(args.size()), argv.data());
}

std::string networksOf(const PrepareOptions& o) {
  std::string s;
  for (const NetworkSource& n : o.networks) s += n.species + "=" + n.file + ",";
  return s;
}

}  // namespace

TEST(PrepareOptions, DefaultsAndEveryOption) {
  // The smallest accepted command line: a folder, one network and one similarity file. Everything
  // else comes from the defaults below.
  const PrepareOptions d = parse({"out", "--network", "A", "a.txt", "--similarity", "s.tsv"});
  EXPECT_EQ(d.outDir, "out");
  EXPECT_EQ(networksOf(d), "A=a.txt,");
  EXPECT_EQ(d.similarityFiles, (VecStr{"s.tsv"}));
  EXPECT_EQ(d.format, NetworkFormat::Auto);
  EXPECT_EQ(d.score, ScoreColumn::BitScore);
  EXPECT_EQ(d.minScore, 0.0);
  EXPECT_FALSE(d.speciesPrefix);
  EXPECT_FALSE(d.force);

  // Options before and after the folder, "=value", repeats of --network and --similarity in
  // command-line order, the last --network-format and --score.
  const PrepareOptions o =
      parse({"--network", "yeast", "y.txt", "--similarity=one.tsv", "--network-format", "edges",
             "out", "--network", "fly", "f.txt", "--min-score", " 700 ", "--score", "evalue",
             "--similarity", "two.tsv", "--network-format=links", "--species-prefix", "--force"});
  EXPECT_EQ(o.outDir, "out");
  EXPECT_EQ(networksOf(o), "yeast=y.txt,fly=f.txt,");
  EXPECT_EQ(o.similarityFiles, (VecStr{"one.tsv", "two.tsv"}));
  EXPECT_EQ(o.format, NetworkFormat::Links);
  EXPECT_EQ(o.score, ScoreColumn::EValue);
  EXPECT_EQ(o.minScore, 700.0);
  EXPECT_TRUE(o.speciesPrefix);
  EXPECT_TRUE(o.force);
  // Given --similarity only, no search is set and no proteomes or identifier maps are present.
  EXPECT_EQ(o.search, SearchTool::None);
  EXPECT_TRUE(o.proteomes.empty() && o.idMaps.empty());
}

TEST(PrepareOptions, ProteomesSearchAndIdentifierMaps) {
  const PrepareOptions d =
      parse({"out", "--network", "A", "a.txt", "--proteome", "A", "a.fa", "--search", "diamond"});
  EXPECT_EQ(d.search, SearchTool::Diamond);
  EXPECT_EQ(d.proteomes.size(), 1u);
  EXPECT_EQ(d.proteomes[0].species + "=" + d.proteomes[0].file, "A=a.fa");
  EXPECT_EQ(d.sensitivity, SearchSensitivity::Default);
  EXPECT_EQ(d.evalue, 1e-5);
  // 0 stands for the default of every core; an explicit --threads 0 is refused with a range of 1
  // to 4096.
  EXPECT_EQ(d.threads, 0);  // every core
  EXPECT_EQ(d.searchProgram, "");
  EXPECT_EQ(d.idMapMultiple, MultipleTargets::Refuse);

  // clang-format off
  const PrepareOptions o = parse({
      "out", "--proteome", "B", "b.fa", "--network", "A", "a.txt", "--network", "B", "b.txt",
      "--proteome", "A", "a.fa", "--search", "blastp", "--search-sensitivity", "sensitive",
      "--search-program", "/opt/blast/bin/blastp", "--threads", " 8 ", "--evalue=1e-3",
      "--id-map", "one.tab", "--id-map", "two.tab", "--id-map-multiple", "all",
      "--id-map-from", "entrez"});
  // clang-format on
  EXPECT_EQ(o.search, SearchTool::Blastp);
  EXPECT_EQ(o.proteomes.size(), 2u);
  EXPECT_EQ(o.sensitivity, SearchSensitivity::Sensitive);
  EXPECT_EQ(o.searchProgram, "/opt/blast/bin/blastp");
  EXPECT_EQ(o.threads, 8);
  EXPECT_EQ(o.evalue, 1e-3);
  EXPECT_EQ(o.idMaps, (VecStr{"one.tab", "two.tab"}));
  EXPECT_EQ(o.idMapMultiple, MultipleTargets::All);
  EXPECT_EQ(o.idMapFrom, "entrez");
  // "first" is the other accepted value besides "all"; the default is Refuse.
  EXPECT_EQ(parse({"out", "--network", "A", "a", "--proteome", "A", "a.fa", "--similarity", "s",
                   "--id-map-multiple", "first"})
                .idMapMultiple,
            MultipleTargets::First);
}

TEST(PrepareOptionsDeathTest, RefusedCommandLinesExplainAndShowTheUsage) {
  const std::vector<std::string> net = {"--network", "A", "a.txt"};
  const std::vector<std::string> sim = {"--similarity", "s.tsv"};
  // Builds a command line holding one network and one similarity file, then the extra arguments,
  // which include the folder where a case needs it.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = net;
    args.insert(args.end(), sim.begin(), sim.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"no folder", with({}), "Error: no output folder given\n"},
      {"two folders", with({"out", "other"}),
       "Error: two output folders given: 'out' and 'other'\n"},
      {"no network", {"out", "--similarity", "s.tsv"}, "Error: no --network given\n"},
      {"no search output",
       {"out", "--network", "A", "a.txt"},
       "Error: no --similarity or --search given\n"},
      {"unknown option", with({"out", "--min-scor", "5"}), "Error: unknown option '--min-scor'\n"},
      {"network without its file",
       {"out", "--similarity", "s.tsv", "--network", "A"},
       "Error: --network needs a species name and a file\n"},
      {"value missing at the end", with({"out", "--score"}), "Error: --score needs a value\n"},
      {"value on a switch", with({"out", "--force=yes"}), "Error: --force takes no value\n"},
      {"species twice", with({"out", "--network", "A", "b.txt"}),
       "Error: species A is given twice (a.txt and b.txt); give one network file per species\n"},
      {"species with a slash",
       {"out", "--network", "a/b", "x.txt", "--similarity", "s"},
       "Error: species name 'a/b' contains '/'; species names become file names\n"},
      {"species with a space",
       {"out", "--network", "fruit fly", "x.txt", "--similarity", "s"},
       "Error: species name 'fruit fly' contains white space; species names become file names\n"},
      {"empty species",
       {"out", "--network", "", "x.txt", "--similarity", "s"},
       "Error: species name '' is empty; species names become file names\n"},
      {"unknown format", with({"out", "--network-format", "csv"}),
       "Error: --network-format 'csv': expected auto, edges or links\n"},
      {"unknown score", with({"out", "--score", "identity"}),
       "Error: --score 'identity': expected bitscore or evalue\n"},
      {"min score above 1000", with({"out", "--min-score", "1001"}),
       "Error: --min-score '1001': expected a number from 0 to 1000\n"},
      {"min score not a number", with({"out", "--min-score", "high"}),
       "Error: --min-score 'high': expected a number from 0 to 1000\n"},
      {"min score not wholly a number", with({"out", "--min-score", "700x"}),
       "Error: --min-score '700x': expected a number from 0 to 1000\n"},
      {"value on --version", with({"out", "--version=1"}), "Error: --version takes no value\n"},
      {"search and similarity", with({"out", "--proteome", "A", "a.fa", "--search", "mmseqs"}),
       "Error: --similarity and --search are alternatives: give the search output or the search "
       "to run\n"},
      {"unknown tool",
       {"out", "--network", "A", "a", "--proteome", "A", "p", "--search", "hmmer"},
       "Error: --search 'hmmer': expected diamond, mmseqs or blastp\n"},
      {"search without a proteome",
       {"out", "--network", "A", "a", "--search", "diamond"},
       "Error: species A has a network (a) but no proteome; --search needs --proteome A FASTA "
       "for every species\n"},
      {"a proteome without a network",
       with({"out", "--proteome", "A", "a.fa", "--proteome", "B", "b.fa"}),
       "Error: species B has a proteome (b.fa) but no network; give --network B FILE or leave "
       "the proteome out\n"},
      {"proteomes for some species",
       {"out", "--network", "A", "a", "--network", "B", "b", "--proteome", "A", "a.fa",
        "--similarity", "s"},
       "Error: species B has a network (b) but no proteome; give a proteome for every species or "
       "for none\n"},
      {"proteome twice", with({"out", "--proteome", "A", "a.fa", "--proteome", "A", "b.fa"}),
       "Error: species A is given twice (a.fa and b.fa); give one proteome per species\n"},
      {"evalue without search", with({"out", "--evalue", "1e-3"}),
       "Error: --evalue is a setting of --search, which is not given\n"},
      {"threads without search", with({"out", "--threads", "4"}),
       "Error: --threads is a setting of --search, which is not given\n"},
      {"threads zero", with({"out", "--threads", "0"}),
       "Error: --threads '0': expected a whole number from 1 to 4096\n"},
      {"evalue zero", with({"out", "--evalue", "0"}),
       "Error: --evalue '0': expected a number above 0\n"},
      {"unknown sensitivity", with({"out", "--search-sensitivity", "ultra"}),
       "Error: --search-sensitivity 'ultra': expected fast, default or sensitive\n"},
      {"id-map-from without a map", with({"out", "--id-map-from", "GeneID"}),
       "Error: --id-map-from names a column of an --id-map file, and none is given\n"},
      {"id-map-multiple without a map or proteome", with({"out", "--id-map-multiple", "first"}),
       "Error: --id-map-multiple applies to --id-map and --proteome, and neither is given\n"},
      {"unknown id-map-multiple", with({"out", "--id-map", "m", "--id-map-multiple", "some"}),
       "Error: --id-map-multiple 'some': expected first or all\n"},
      {"unknown column", with({"out", "--id-map", "m", "--id-map-from", "Entrez_Gene"}),
       "Error: --id-map-from 'Entrez_Gene': expected a column of idmapping_selected.tab: "
       "UniProtKB-AC, UniProtKB-ID, GeneID, RefSeq, GI, PDB, GO, UniRef100, UniRef90, UniRef50, "
       "UniParc, PIR, NCBI-taxon, MIM, UniGene, PubMed, EMBL, EMBL-CDS, Ensembl, Ensembl_TRS, "
       "Ensembl_PRO, Additional PubMed\n"},
  };
  // Cases are not all built with `with`: those that test a missing network, similarity or proteome
  // give their arguments in full. The ranges refused are --min-score outside 0 to 1000, --threads
  // outside 1 to 4096, and --evalue of 0 or less.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message ends in "\n" and is followed by "\nUsage...", so a blank line separates the
    // error from the usage, and the error is the first thing printed.
    EXPECT_EXIT(parse(c.args), ExitedWithCode(1),
                testing::StartsWith(std::string(c.message) + "\nUsage: tandrel-prepare OUTDIR"));
  }
}

TEST(PrepareOptionsDeathTest, HelpAndVersionPrintAndStop) {
  // Standard output joins standard error in the child, where the death test can read it.
  for (const char* help : {"--help", "-h"}) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          parse({help, "--bogus"});
        },
        ExitedWithCode(0),
        testing::StartsWith("Usage: tandrel-prepare OUTDIR --network SPECIES FILE"));
  }
  // --version after the folder still stops the run before "--bogus" is refused; the output is the
  // program name and a three-part version number.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        parse({"out", "--version", "--bogus"});
      },
      ExitedWithCode(0), testing::MatchesRegex("tandrel-prepare [0-9]+\\.[0-9]+\\.[0-9]+.*\n"));
}
