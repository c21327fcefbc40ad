/*
 * Tests drawSizeFigure. It makes one bar per cluster size, split into segments by species count,
 * with tooltips, an SPE point per size that has scored clusters, and a caption. A helper evaluates
 * cluster text, optionally with the ABC data and truth, and returns the SVG. Without data there is
 * a single segment per size and no SPE; an empty cluster file still yields a closed SVG.
 */
#include "eval/size_figure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "eval_world.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

// name sets the cluster file name, so a test can check that the caption escapes it.
std::string figure(const std::string& clusters, bool data, bool truth,
                   const std::string& name = "c.txt") {
  EvalOptions options;
  options.clusterFile = writeFile(scratchDir(), name, clusters);
  if (data) options.dataFile = writeAbcData();
  if (truth) options.truthPath = writeFile(scratchDir(), "truth.txt", kAbcTruth);
  Evaluation result;
  evaluate(options, result);
  return drawSizeFigure(result);
}

// The drawn height of the bar segment whose tooltip starts with `title`.
double segmentHeight(const std::string& svg, const std::string& title) {
  // -1 means no segment with that title was found.
  std::smatch m;
  const std::regex re("height=\"([0-9.]+)\" fill=\"[^\"]*\"><title>" + title);
  return std::regex_search(svg, m, re) ? std::stod(m[1]) : -1.0;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The scan resumes after each whole match, so overlapping matches are not counted.
  for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

}  // namespace

TEST(SizeFigure, BarsSplitBySpeciesWithSpePerSize) {
  // x9 is in no network, so its cluster holds no species.
  const std::string svg = figure("a1 b1 c1\na2 b2 c2\na3 b4 b3\n\nx9\n", true, true, "c&<.txt");
  EXPECT_THAT(svg, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns="));
  EXPECT_THAT(svg, EndsWith("</svg>\n"));
  EXPECT_THAT(svg, HasSubstr("/c&amp;&lt;.txt</text>"));
  EXPECT_THAT(svg, HasSubstr("<title>size 3, 3 species: 2 clusters</title>"));
  EXPECT_THAT(svg, HasSubstr("<title>size 3, 2 species: 1 cluster</title>"));
  EXPECT_THAT(svg, HasSubstr("<title>size 1, 0 species: 1 cluster</title>"));
  // Four titles: three bar segments plus one SPE point.
  EXPECT_EQ(occurrences(svg, "<title>size "), 4u);  // three segments, one SPE point
  const double two = segmentHeight(svg, "size 3, 2 species"),
               three = segmentHeight(svg, "size 3, 3 species"),
               none = segmentHeight(svg, "size 1, 0 species");
  EXPECT_GT(two, 0.0);
  // The size-3, 3-species segment stands for two clusters against one, so it is twice as tall.
  EXPECT_NEAR(three, 2 * two, 0.11);  // heights are written to a tenth of a unit
  EXPECT_NEAR(none, two, 0.11);
  // Size 1 has no scored cluster, so size 3 alone has an SPE point.
  EXPECT_EQ(occurrences(svg, "<circle"), 1u);
  // 2 of 3 scored clusters gives 66.7%, rounded to one decimal.
  EXPECT_THAT(svg, HasSubstr("<title>size 3: SPE 66.7% (2 of 3 scored clusters correct)"));
  EXPECT_THAT(svg, HasSubstr("SPE 66.7% over 3 scored clusters"));
  EXPECT_THAT(svg, HasSubstr(">none</text>"));  // the legend names the no-species colour
}

TEST(SizeFigure, WithoutDataOrTruthOneColourAndNoSpe) {
  // The same clusters without data or truth: all three size-3 clusters share one segment.
  const std::string svg = figure("a1 b1 c1\na2 b2 c2\na3 b4 b3\n\nx9\n", false, false);
  EXPECT_THAT(svg, HasSubstr("<title>size 3: 3 clusters</title>"));
  EXPECT_THAT(svg, HasSubstr("species unknown (no --data)"));
  EXPECT_THAT(svg, Not(HasSubstr("SPE")));
  EXPECT_THAT(svg, Not(HasSubstr("<circle")));
}

TEST(SizeFigure, EmptyClusterFileGivesAnEmptyPlot) {
  const std::string svg = figure("", true, true);
  EXPECT_THAT(svg, EndsWith("</svg>\n"));
  EXPECT_EQ(occurrences(svg, "<title>"), 0u);
  // With no clusters the caption reports SPE as undefined rather than as a number.
  EXPECT_THAT(svg, HasSubstr("0 clusters; SPE undefined over 0 scored clusters"));
}
