/*
 * Tests how member names, taxa and databases are chosen. parseProteomeHeader splits FASTA headers
 * into identifier forms, a gene and a taxon. evaluate ranks the sources: a names file over
 * proteome headers over GO annotations, with --ncbi-taxon overriding a species' taxon. Without
 * annotations, the data files name the databases. The death test expects bad taxon options and
 * malformed names files to exit with code 1.
 */
#include "eval/member_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eval_go.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

// A "db|accession|entry" header yields the whole token, the accession and the entry name; any
// other header yields its first token only. "tr|Q9X|" shows that an empty entry name is still kept
// as a form. "XGN=no" shows that GN= counts only where it starts a token.
TEST(MemberNames, ProteomeHeaderForms) {
  struct Case {
    const char* header;
    VecStr forms;
    const char* gene;
    const char* taxon;
  } cases[] = {
      {"sp|P04637|P53_HUMAN Cellular tumor antigen p53 OS=Homo sapiens OX=9606 GN=TP53 PE=1",
       {"sp|P04637|P53_HUMAN", "P04637", "P53_HUMAN"},
       "TP53",
       "9606"},
      {"ENSP0001 some protein", {"ENSP0001"}, "", ""},
      {"tr|Q9X|", {"tr|Q9X|", "Q9X", ""}, "", ""},
      {"a1 XGN=no GN=yes", {"a1"}, "yes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const ProteomeHeader h = parseProteomeHeader(c.header);
    EXPECT_EQ(h.forms, c.forms);
    EXPECT_EQ(h.gene, c.gene);
    EXPECT_EQ(h.taxon, c.taxon);
  }
}

TEST(MemberNames, ANamesFileWinsOverAProteomeWhichWinsOverTheAnnotations) {
  EvalOptions options = evalGoOptions();
  const std::string dir = scratchDir();
  options.proteomeFiles = {writeFile(dir, "b.fa",
                                     ">sp|b1|B1_X desc OX=77 GN=gene1\nMKV\n"
                                     ">b2 OX=77\nMK\n>b3 OX=88\nM\n")};
  // The trailing empty line is accepted, and "zz" is an identifier that is not in the data yet
  // draws no error.
  options.namesFile = writeFile(dir, "names.txt", "a1 alpha\nzz unknown\n\n");
  options.ncbiTaxa = {"A=9606"};
  Evaluation r;
  evaluate(options, r);
  // Looks a name up by the member's node number.
  const auto name = [&r](const char* id) { return memberName(r.names, r.nodes.number.at(id)); };
  EXPECT_EQ(name("a1"), "alpha");  // over the GAF's GA1
  EXPECT_EQ(name("b1"), "gene1");  // over the GAF's GB1
  EXPECT_EQ(name("a2"), "GA2");
  // The test expects a3's name to be empty.
  EXPECT_EQ(name("a3"), "");  // no used annotation line, no other source
  // A: --ncbi-taxon over the GAF's 1111; B: 2222 of the GAF's four proteins over 77 of two
  // proteome headers (and 88 of one).
  EXPECT_EQ(r.names.taxon, (VecStr{"9606", "2222"}));
  EXPECT_EQ(r.names.database, (VecStr{"TDB", "TDB"}));
  EXPECT_EQ(r.names.databaseVersion, (VecStr{"2024-01-02", "2024-01-02"}));

  // Without annotations the sources are the proteome and the network file.
  options.goAnnotationFiles.clear();
  options.goOntologyFile.clear();
  options.namesFile.clear();
  options.ncbiTaxa.clear();
  evaluate(options, r);
  // Species A is left with no taxon source, and B takes 77, found on two headers, over 88, found
  // on one. The databases fall back to the network file and the proteome file names.
  EXPECT_EQ(r.names.taxon, (VecStr{"", "77"}));
  EXPECT_EQ(r.names.database, (VecStr{"A.tab", "b.fa"}));
}

TEST(MemberNamesDeathTest, RefusesWhatNamesNoProteinOfTheData) {
  EvalOptions options = evalGoOptions();
  options.ncbiTaxa = {"C=1"};
  Evaluation r;
  EXPECT_EXIT(evaluate(options, r), ExitedWithCode(1),
              HasSubstr("--ncbi-taxon names 'C', which is no species of the data\n"));
  options.ncbiTaxa.clear();
  // A line with an identifier but no name must stop the run with the file name and line number.
  options.namesFile = writeFile(scratchDir(), "n.txt", "a1\n");
  EXPECT_EXIT(evaluate(options, r), ExitedWithCode(1),
              HasSubstr("n.txt: line 1: expected an identifier and a name separated by white "
                        "space\n"));
}
