/*
 * Tests readGoOntology on a fixture OBO file and on a gzipped CRLF text. It checks the term count,
 * alternative ids folding into their main term, names, aspects, and ancestors reached through is_a
 * and part_of. It also checks root and obsolete flags. The death test writes malformed ontologies
 * and expects exit code 1 with the file path, ": " and a specific message.
 */
#include "eval/go_ontology.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eval_go.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Returns the term number of an identifier, or -1 for one that is no term, as the part_of check
// shows.
int term(const GoOntology& o, const std::string& id) { return goTermNumber(o, id); }

// Maps term numbers back to identifiers and sorts them, so the comparisons do not depend on the
// order in which ancestors are stored.
VecStr idsOf(const GoOntology& o, const VecInt& terms) {
  VecStr ids;
  for (int t : terms) ids.push_back(o.ids[static_cast<std::size_t>(t)]);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

TEST(GoOntology, ReadsTermsRelationsAndTheirAncestors) {
  GoOntology o;
  readGoOntology(evalGoFile("go.obo"), o);
  EXPECT_EQ(o.ids.size(), 9u);  // the [Typedef] stanza is no term
  // An alternative id resolves to the number of its main term and is counted once in
  // alternativeIds.
  EXPECT_EQ(term(o, "GO:0000099"), term(o, "GO:0000003"));
  EXPECT_EQ(o.alternativeIds, 1);
  EXPECT_EQ(term(o, "part_of"), -1);
  const std::size_t division = static_cast<std::size_t>(term(o, "GO:0000004"));
  EXPECT_EQ(o.names[division], "division");
  EXPECT_EQ(o.aspect[division], kProcess);
  // part_of leads to growth, then is_a to cell process and the root.
  EXPECT_EQ(idsOf(o, o.ancestors[division]), (VecStr{"GO:0000001", "GO:0000003", "GO:0008150"}));
  // The molecular-function branch: GO:0000011 reaches its parent and that root.
  EXPECT_EQ(idsOf(o, o.ancestors[static_cast<std::size_t>(term(o, "GO:0000011"))]),
            (VecStr{"GO:0000010", "GO:0003674"}));
  // Both vectors are filled in term-number order, so the expected roots vector also fixes which
  // root got the smaller number.
  VecStr roots, obsolete;
  for (std::size_t t = 0; t < o.ids.size(); ++t) {
    if (o.root[t]) roots.push_back(o.ids[t]);
    if (o.obsolete[t]) obsolete.push_back(o.ids[t]);
  }
  EXPECT_EQ(roots, (VecStr{"GO:0008150", "GO:0003674"}));  // the obsolete term is none
  EXPECT_EQ(obsolete, VecStr{"GO:0000005"});

  // Compressed, with comments and qualifier blocks after the identifiers, CRLF line ends.
  GoOntology z;
  // GO:2's regulates link is not followed, so only part_of GO:1 counts. The qualifier block and
  // the "! one" comment must be cut off before GO:1 is resolved.
  const std::string text =
      "format-version: 1.4\r\n[Term]\r\nid: GO:1\r\nnamespace: cellular_component\r\n\r\n"
      "[Term]\r\nid: GO:2\r\nname: part\r\nnamespace: cellular_component\r\n"
      "relationship: part_of GO:1 {source=\"x\"} ! one\r\nrelationship: regulates GO:3\r\n"
      "[Term]\r\nid: GO:3\r\nnamespace: cellular_component\r\nis_a: GO:1 ! one\r\n";
  readGoOntology(writeFile(scratchDir(), "go.obo.gz", gzipped(text)), z);
  EXPECT_EQ(idsOf(z, z.ancestors[static_cast<std::size_t>(term(z, "GO:2"))]), VecStr{"GO:1"});
  EXPECT_EQ(z.aspect[static_cast<std::size_t>(term(z, "GO:2"))], kComponent);
}

TEST(GoOntologyDeathTest, RefusesWhatNoOntologyHolds) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"no term", "format-version: 1.2\n[Typedef]\nid: part_of\n",
       "holds no [Term] stanza: this is no OBO ontology"},
      {"term without id", "[Term]\nname: x\n", "line 1: a [Term] stanza without an id"},
      {"id twice", "[Term]\nid: GO:1\n[Term]\nid: GO:1\n", "line 3: term GO:1 defined twice"},
      {"unknown parent", "[Term]\nid: GO:1\nis_a: GO:9\n",
       "term GO:1: its parent GO:9 is no term of the file"},
      {"cycle", "[Term]\nid: GO:1\nis_a: GO:2\n[Term]\nid: GO:2\nrelationship: part_of GO:1\n",
       "the is_a and part_of relations form a cycle through GO:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = writeFile(scratchDir(), "go.obo", c.text);
    GoOntology o;
    // The child's output must start the message with the file path, so a case passes only when the
    // error names the file that failed.
    EXPECT_EXIT(readGoOntology(file, o), ExitedWithCode(1), HasSubstr(file + ": " + c.message));
  }
}
