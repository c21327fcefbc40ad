/*
 * Checks the text helpers behind the XML exports and how each cluster export writes awkward
 * identifiers. evaluateAwkward builds two species whose identifiers hold a comma, XML's special
 * characters and a byte that is no UTF-8, then evaluates a given cluster file against them. Tables
 * write identifiers unchanged, OrthoXML and GraphML escape them, and an identifier an export
 * cannot hold stops it, naming the cluster file's line.
 */
#include "eval/cluster_exports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "eval/graph_exports.h"
#include "eval/xml_text.h"
#include "test_support.h"

using testing::ExitedWithCode;
using testing::HasSubstr;

namespace {

// Species A and B whose identifiers hold what the exports must guard against: a comma, the
// characters XML gives a meaning, a byte that is no UTF-8.
Evaluation evaluateAwkward(const std::string& clusters) {
  const std::string dir = scratchDir();
  mkdir((dir + "/nets").c_str(), 0755);
  writeFile(dir + "/nets", "A.tab", "INTERACTOR_A INTERACTOR_B\na,1 a<2>&\"'\n");
  writeFile(dir + "/nets", "B.tab", "INTERACTOR_A INTERACTOR_B\nb\xff b2\n");
  EvalOptions options;
  options.dataFile = writeFile(dir, "data.in", dir + "/nets - 2 A B");
  options.clusterFile = writeFile(dir, "c.txt", clusters);
  Evaluation result;
  evaluate(options, result);
  return result;
}

}  // namespace

TEST(XmlText, EscapesAndRefusesWhatXmlCannotHold) {
  EXPECT_EQ(xmlEscaped("a<2>&\"'b"), "a&lt;2&gt;&amp;&quot;&apos;b");
  // Descriptive text (a file name) keeps what it can and marks the rest.
  EXPECT_EQ(xmlDescriptive("r\xff<\xc3\xa9>\x01.txt"),
            "r\xef\xbf\xbd&lt;\xc3\xa9&gt;\xef\xbf\xbd.txt");
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  } cases[] = {
      {"plain", "YAL001C", true},
      {"two-byte letter", "\xc3\xa9", true},
      {"four-byte character", "\xf0\x9f\x98\x80", true},
      {"tab", "a\tb", true},
      {"control character", "a\x01", false},
      {"lone high byte", "b\xff", false},
      {"cut-off sequence", "\xc3", false},
      {"overlong form", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"U+FFFE", "\xef\xbf\xbe", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
  };
  // isXmlText accepts well-formed UTF-8 and tab, and refuses control characters, cut-off or
  // overlong sequences, surrogates, U+FFFE and code points past U+10FFFF.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isXmlText(c.text), c.ok);
  }
}

TEST(ClusterExports, IdentifiersAreEscapedInXmlAndWrittenAsTheyAreInTables) {
  const Evaluation r = evaluateAwkward("a<2>&\"' b2\n");
  EXPECT_THAT(formatClusterTable(r), HasSubstr("\n1\tA\ta<2>&\"'\t\t2\t2\t0\t"));
  EXPECT_THAT(formatGroupTable(r), HasSubstr("\n1\ta<2>&\"'\tb2\t2\t2\t0\t"));
  EXPECT_THAT(formatOrthoXml(r, "1.0"), HasSubstr("protId=\"a&lt;2&gt;&amp;&quot;&apos;\""));
  EXPECT_THAT(formatGraphMl(r),
              HasSubstr("<data key=\"members\">a&lt;2&gt;&amp;&quot;&apos; b2</data>"));
}

TEST(ClusterExportsDeathTest, IdentifiersAnExportCannotHoldStopIt) {
  EXPECT_EXIT(formatGroupTable(evaluateAwkward("b2\n\na,1 b2\n")), ExitedWithCode(1),
              HasSubstr("c.txt: line 3: identifier 'a,1' holds a comma, which --groups puts "
                        "between the proteins of a cell\n"));
  EXPECT_EXIT(formatOrthoXml(evaluateAwkward("a,1\nb\xff\n"), "1.0"), ExitedWithCode(1),
              HasSubstr("c.txt: line 2: identifier 'b\xff' is no UTF-8 text that XML can hold\n"));
  EXPECT_EXIT(formatGraphMl(evaluateAwkward("b\xff\n")), ExitedWithCode(1),
              HasSubstr("c.txt: line 1: identifier 'b\xff' is no UTF-8 text"));
}
