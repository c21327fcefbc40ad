/*
 * Evaluates the links fixture and checks how chooseFigureClusters ranks clusters: by
 * conserved-edge count, ties broken by support, cut to a limit. drawGraphFigure must then draw
 * only those clusters as SVG nodes, and only the conserved edges between them, with a caption
 * giving the total.
 */
#include "eval/graph_figure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eval_links.h"

using testing::HasSubstr;
using testing::Not;

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts one character past each match, so overlapping occurrences are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(GraphFigure, TheClustersWithTheMostConservedEdgesAndTheirEdges) {
  EvalOptions options;
  options.clusterFile = evalLinksFile("clusters.txt");
  options.dataFile = evalLinksData();
  Evaluation r;
  evaluate(options, r);
  // Conserved edges 1-2, 2-3, 2-4 and the loop 4-4: cluster 2 has three, 4 two (the loop
  // once), 1 and 3 one each, 1's of more support (3 against 2).
  EXPECT_EQ(chooseFigureClusters(r, 30), (VecInt{1, 3, 0, 2}));
  EXPECT_EQ(chooseFigureClusters(r, 2), (VecInt{1, 3}));

  const std::string svg = drawGraphFigure(r, 2, "graph.svg");
  EXPECT_THAT(svg, HasSubstr("<svg "));
  EXPECT_THAT(svg, HasSubstr("<title>c2</title>"));
  EXPECT_THAT(svg, HasSubstr("<title>c4</title>"));
  // Edge 1-2 is left out because cluster 1 is not among the two chosen clusters.
  EXPECT_THAT(svg, Not(HasSubstr("<title>c1</title>")));
  EXPECT_EQ(occurrences(svg, "class=\"node\""), 2u);
  EXPECT_EQ(occurrences(svg, "class=\"edge\""), 2u);  // 2-4 and the loop 4-4
  EXPECT_THAT(svg,
              HasSubstr("the 2 clusters with the most conserved edges (4 conserved edges in all)"));
}
