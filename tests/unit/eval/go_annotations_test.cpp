/*
 * Tests readGoAnnotations and finishGoAnnotations against the eval_go fixture. The tests cover the
 * count of lines each rule leaves out, how alternative ids resolve, evidence filters, the choice
 * of identifier column, and the exit with code 1 on a line of too few columns. GoWorld supplies
 * the nodes from evaluating the fixture's data and clusters, the ontology read on its own, and a
 * universe set true for every node. termsOf turns a protein's direct annotations back into GO ids.
 */
#include "eval/go_annotations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eval_go.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// The fixture's nodes (every identifier of its data) and ontology.
struct GoWorld {
  Evaluation r;
  VecBool universe;
  // The GO files are cleared so that evaluate only numbers the nodes of the data and clusters. The
  // ontology is then read separately into r.ontology, which each test passes to readGoAnnotations.
  GoWorld() {
    EvalOptions options = evalGoOptions();
    options.goOntologyFile.clear();
    options.goAnnotationFiles.clear();
    evaluate(options, r);
    readGoOntology(evalGoFile("go.obo"), r.ontology);
    universe.assign(r.nodes.ids.size(), true);
  }
  VecStr termsOf(const GoAnnotations& a, const std::string& id) const {
    VecStr ids;
    // The identifier must be a known node, since at() throws on a missing key.
    const std::size_t n = static_cast<std::size_t>(r.nodes.number.at(id));
    // A node past the end of direct has no annotation, so it gives an empty list rather than an
    // out-of-range index.
    if (n < a.direct.size())
      for (int t : a.direct[n]) ids.push_back(r.ontology.ids[static_cast<std::size_t>(t)]);
    return ids;
  }
};

}  // namespace

TEST(GoAnnotations, CountsWhatEachRuleLeavesOut) {
  GoWorld w;
  GoAnnotations a;
  readGoAnnotations(evalGoFile("ann.gaf"), w.r.nodes, w.universe, w.r.ontology, a);
  finishGoAnnotations(a);
  // The figures follow the fixture: of 13 lines, 7 are used. The default evidence leaves out b2's
  // IEA line and a4's IPI line, so 2 lines fall to otherEvidence.
  EXPECT_EQ(a.lines, 13);
  EXPECT_EQ(a.used, 7);
  EXPECT_EQ(a.negated, 1);
  EXPECT_EQ(a.otherEvidence, 2);  // IEA and IPI by default
  EXPECT_EQ(a.obsoleteTerm, 1);
  EXPECT_EQ(a.unknownTerm, 1);
  EXPECT_EQ(a.unknownTermExamples, VecStr{"GO:0000777"});
  EXPECT_EQ(a.unmatched, 1);
  EXPECT_EQ(a.unmatchedExamples, VecStr{"x9"});
  EXPECT_EQ(a.alternativeId, 1);
  EXPECT_EQ(w.termsOf(a, "b1"), VecStr{"GO:0000003"});  // through its alternative id
  EXPECT_EQ(w.termsOf(a, "a2"), (VecStr{"GO:0000002", "GO:0000010"}));
  EXPECT_EQ(w.termsOf(a, "b2"), VecStr{"GO:0000011"});
  EXPECT_EQ(w.termsOf(a, "a3"), VecStr{});
  EXPECT_EQ(a.fileDates, VecStr{"2024-01-02"});
  EXPECT_EQ(a.symbol[static_cast<std::size_t>(w.r.nodes.number.at("a1"))], "GA1");
  EXPECT_EQ(a.taxon[static_cast<std::size_t>(w.r.nodes.number.at("b1"))], "2222");

  // Every code counts: b2's IEA line and a4's IPI line are used.
  GoAnnotations all;
  // With "all", those two lines are used as well: 7 + 2 = 9.
  ASSERT_TRUE(parseGoEvidence("all", all.evidence));
  readGoAnnotations(evalGoFile("ann.gaf"), w.r.nodes, w.universe, w.r.ontology, all);
  finishGoAnnotations(all);
  EXPECT_EQ(all.used, 9);
  EXPECT_EQ(w.termsOf(all, "a4"), VecStr{"GO:0000011"});
}

TEST(GoAnnotations, TheIdentifierColumnChoosesWhichProteinsMeet) {
  GoWorld w;
  // Symbols and synonyms of the fixture are GA1, GA1_alias, ...: no protein of the data.
  for (const char* column : {"symbol", "synonym"}) {
    SCOPED_TRACE(column);
    GoAnnotations a;
    // No symbol or synonym matches a node, so all 13 lines are unmatched, yet only 5 examples are
    // kept.
    ASSERT_TRUE(parseGoIdColumn(column, a.idColumn));
    readGoAnnotations(evalGoFile("ann.gaf"), w.r.nodes, w.universe, w.r.ontology, a);
    EXPECT_EQ(a.unmatched, 13);
    EXPECT_EQ(a.unmatchedExamples.size(), 5u);
  }
  // A 17-column GAF line whose synonym column holds "x|a2|y": a2 is found among the pipe-separated
  // names. By default the second column, P1, is matched instead and fails.
  const std::string line =
      "DB\tP1\tsym1\t\tGO:0000002\tref\tIDA\t\tP\t\tx|a2|y\tprotein\ttaxon:1\t1\tDB\t\t\n";
  const std::string file = writeFile(scratchDir(), "s.gaf", line);
  GoAnnotations bySynonym;
  parseGoIdColumn("synonym", bySynonym.idColumn);
  readGoAnnotations(file, w.r.nodes, w.universe, w.r.ontology, bySynonym);
  EXPECT_EQ(w.termsOf(bySynonym, "a2"), VecStr{"GO:0000002"});
  GoAnnotations byId;
  readGoAnnotations(file, w.r.nodes, w.universe, w.r.ontology, byId);
  EXPECT_EQ(byId.unmatchedExamples, VecStr{"P1"});
}

TEST(GoAnnotations, EvidenceAndColumnChoices) {
  struct Case {
    const char* text;
    bool ok;
    const char* described;
  } cases[] = {
      {"all", true, "every code"},
      {"experimental", true, "EXP, IDA, IPI, IMP, IGI, IEP, HTP, HDA, HMP, HGI and HEP"},
      {"IDA, TAS", true, "IDA and TAS"},
      {"IDA,", false, ""},
      {"I-DA", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GoEvidence evidence;
    EXPECT_EQ(parseGoEvidence(c.text, evidence), c.ok);
    if (c.ok) {
      EXPECT_EQ(describeGoEvidence(evidence), c.described);
    }
  }
  EXPECT_EQ(describeGoEvidence(GoEvidence{}), "every code but IEA and IPI");
  GoIdColumn column;
  // A column given by number, "2", is refused.
  EXPECT_FALSE(parseGoIdColumn("2", column));
}

TEST(GoAnnotationsDeathTest, RefusesALineOfTooFewColumns) {
  GoWorld w;
  const std::string file =
      writeFile(scratchDir(), "a.gaf", "!gaf-version: 2.2\nDB\ta1\tA1\t\tGO:0000002\n");
  GoAnnotations a;
  EXPECT_EXIT(readGoAnnotations(file, w.r.nodes, w.universe, w.r.ontology, a), ExitedWithCode(1),
              HasSubstr(file + ": line 2: 5 tab-separated columns, a GAF line has 17\n"));
}
