#include "eval/graph_figure.h"

#include <gvc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

#include "common/fail.h"
#include "eval/cluster_exports.h"
#include "eval/xml_text.h"

namespace {

constexpr const char* kLayoutEngine = "neato";
constexpr std::size_t kTooltipMembers = 40;  // members a node's tooltip lists
// Edges routed around the nodes as curves up to this many; beyond, routing takes minutes (it
// grows much faster than the edges) and edges are drawn straight.
constexpr std::size_t kCurvedEdges = 150;
constexpr const char* kCannotLayOut = "Graphviz cannot lay out the alignment graph";
constexpr const char* kCannotDraw = "Graphviz cannot draw the alignment graph as SVG";

// Node fills for 1 .. n species held, light to dark (as in the size figure): more species
// reads as more complete.
std::string speciesColour(int held, std::size_t speciesCount) {
  static const double stops[][3] = {
      {253, 231, 37}, {94, 201, 98}, {33, 145, 140}, {59, 82, 139}, {68, 1, 84}};
  const double t = speciesCount <= 1
                       ? 1.0
                       : static_cast<double>(held - 1) / static_cast<double>(speciesCount - 1);
  const double at = std::clamp(t, 0.0, 1.0) * 4.0;
  const int i = std::min(3, static_cast<int>(at));
  const double f = at - i;
  char buf[8];
  int rgb[3];
  for (int c = 0; c < 3; ++c)
    rgb[c] = static_cast<int>(stops[i][c] + f * (stops[i + 1][c] - stops[i][c]) + 0.5);
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return buf;
}

// Edges from grey (support 2) to near black (support of every species).
std::string edgeColour(int support, std::size_t speciesCount) {
  const double t = speciesCount <= 2 ? 1.0
                                     : static_cast<double>(support - kConservedSupport) /
                                           static_cast<double>(speciesCount - kConservedSupport);
  const int level = static_cast<int>(150 - 120 * std::clamp(t, 0.0, 1.0));
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", level, level, level);
  return buf;
}

// Graphviz reads backslashes in labels and tooltips as escapes (\N is the node's name):
// doubled, each stands for itself. It writes the text into the SVG escaped.
std::string graphvizText(const std::string& text) {
  std::string s;
  for (const char c : text) {
    if (c == '\\') s += '\\';
    s += c;
  }
  return s;
}

// The library's setters take writable strings but only read them.
void set(void* object, const std::string& name, const std::string& value) {
  agsafeset(object, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()),
            const_cast<char*>(""));
}

struct GraphvizSession {
  GVC_t* context = gvContext();
  Agraph_t* graph = nullptr;
  bool laidOut = false;
  ~GraphvizSession() {
    if (laidOut) gvFreeLayout(context, graph);
    if (graph) agclose(graph);
    gvFreeContext(context);
  }
};

std::string figureTitle(const Evaluation& r, const VecInt& chosen, int count) {
  if (chosen.empty()) return "No conserved edge: no two species interact between the same clusters";
  long long conservedTotal = 0;
  for (const GraphEdge& e : r.graph.edges)
    if (e.support >= kConservedSupport) ++conservedTotal;
  const bool everyOne = chosen.size() < static_cast<std::size_t>(count);
  return "Alignment graph: " +
         (everyOne ? "all " + std::to_string(chosen.size()) + " clusters with a conserved edge"
                   : "the " + std::to_string(chosen.size()) +
                         " clusters with the most conserved edges") +
         " (" + std::to_string(conservedTotal) + " conserved edges in all)\n" +
         "node: cluster number (proteins), fill darker with more species; edge: wider and " +
         "darker with more species interacting along it (2 to " +
         std::to_string(r.nodes.species.size()) + ")";
}

void setGraphStyle(Agraph_t* graph, const std::string& title) {
  set(graph, "label", graphvizText(title));
  set(graph, "labelloc", "t");
  set(graph, "fontname", "Helvetica");
  set(graph, "fontsize", "12");
  set(graph, "overlap", "false");
  set(graph, "sep", "+12");
  set(graph, "outputorder", "edgesfirst");
  set(graph, "pad", "0.3");
}

// The best GO term of cluster c for its tooltip, "" without one.
std::string goTooltip(const Evaluation& r, int c) {
  if (!r.hasGo || r.go.clusterTerms[static_cast<std::size_t>(c)].term < 0) return "";
  const GoClusterTerm& t = r.go.clusterTerms[static_cast<std::size_t>(c)];
  const std::size_t term = static_cast<std::size_t>(t.term);
  return "; GO " + r.ontology.ids[term] + " " + r.ontology.names[term] + " (" +
         std::to_string(t.carriers) + " of " + std::to_string(t.annotated) + ")";
}

// A node per chosen cluster, labelled with its number and size, filled by species held; the
// tooltip lists its line and first members. Returns the node of every cluster (null: not drawn).
std::vector<Agnode_t*> addClusterNodes(const Evaluation& r, const VecInt& chosen, Agraph_t* graph) {
  const std::size_t speciesCount = r.nodes.species.size();
  std::vector<Agnode_t*> nodeOf(r.list.clusters.size(), nullptr);
  VecInt scratch;
  for (const int c : chosen) {
    const VecInt& cluster = r.list.clusters[static_cast<std::size_t>(c)];
    const std::string name = "c" + std::to_string(c + 1);
    Agnode_t* node = agnode(graph, const_cast<char*>(name.c_str()), 1);
    nodeOf[static_cast<std::size_t>(c)] = node;
    const int held = speciesHeld(r.nodes, cluster, scratch);
    std::string members;
    for (std::size_t i = 0; i < cluster.size() && i < kTooltipMembers; ++i) {
      const std::string& name = memberName(r.names, cluster[i]);
      members += (i ? " " : "") + r.nodes.ids[static_cast<std::size_t>(cluster[i])] +
                 (name.empty() || !isXmlText(name) ? "" : " (" + name + ")");
    }
    if (cluster.size() > kTooltipMembers) members += " ...";
    set(node, "label", std::to_string(c + 1) + " (" + std::to_string(cluster.size()) + ")");
    set(node, "tooltip",
        graphvizText("cluster " + std::to_string(c + 1) + " (line " +
                     std::to_string(r.list.lines[static_cast<std::size_t>(c)]) + "), " +
                     std::to_string(held) + " species: " + members + goTooltip(r, c)));
    set(node, "shape", "ellipse");
    set(node, "style", "filled");
    set(node, "fillcolor", speciesColour(held, speciesCount));
    set(node, "fontcolor", held * 2 > static_cast<int>(speciesCount) + 1 ? "white" : "black");
    set(node, "fontname", "Helvetica");
    set(node, "fontsize", "11");
    set(node, "color", "#555555");
  }
  return nodeOf;
}

// The conserved edges among the drawn clusters, the best supported last: drawn on top.
std::vector<std::size_t> edgesToDraw(const Evaluation& r, const std::vector<Agnode_t*>& nodeOf) {
  std::vector<std::size_t> drawn;
  for (std::size_t k = 0; k < r.graph.edges.size(); ++k) {
    const GraphEdge& e = r.graph.edges[k];
    if (e.support >= kConservedSupport && nodeOf[static_cast<std::size_t>(e.a)] &&
        nodeOf[static_cast<std::size_t>(e.b)])
      drawn.push_back(k);
  }
  std::stable_sort(drawn.begin(), drawn.end(), [&r](std::size_t x, std::size_t y) {
    return r.graph.edges[x].support < r.graph.edges[y].support;
  });
  return drawn;
}

// An edge per drawn graph edge, wider and darker with its support; the tooltip names the
// supporting species and the interactions along it.
void addSupportEdges(const Evaluation& r, const std::vector<std::size_t>& drawn,
                     const std::vector<Agnode_t*>& nodeOf, Agraph_t* graph) {
  const std::size_t speciesCount = r.nodes.species.size();
  for (const std::size_t k : drawn) {
    const GraphEdge& e = r.graph.edges[k];
    Agedge_t* edge = agedge(graph, nodeOf[static_cast<std::size_t>(e.a)],
                            nodeOf[static_cast<std::size_t>(e.b)], nullptr, 1);
    std::string species;
    for (std::size_t i = r.graph.speciesStart[k]; i < r.graph.speciesStart[k + 1]; ++i)
      species += (species.empty() ? "" : " ") +
                 r.nodes.species[static_cast<std::size_t>(r.graph.species[i])];
    char width[16];
    std::snprintf(width, sizeof width, "%.2f", 1.0 + 1.25 * (e.support - kConservedSupport));
    set(edge, "penwidth", width);
    set(edge, "color", edgeColour(e.support, speciesCount));
    set(edge, "tooltip",
        graphvizText("clusters " + std::to_string(e.a + 1) + " and " + std::to_string(e.b + 1) +
                     ": support " + std::to_string(e.support) + " (" + species + "), " +
                     std::to_string(e.interactions) + " interactions"));
  }
}

std::string renderSvg(GraphvizSession& gv, const std::string& file) {
  if (gvLayout(gv.context, gv.graph, kLayoutEngine) != 0) failInput(file, kCannotLayOut);
  gv.laidOut = true;
  char* data = nullptr;
  unsigned int length = 0;
  if (gvRenderData(gv.context, gv.graph, "svg", &data, &length) != 0 || !data)
    failInput(file, kCannotDraw);
  std::string svg(data, length);
  gvFreeRenderData(data);
  return svg;
}

}  // namespace

VecInt chooseFigureClusters(const Evaluation& r, int count) {
  const std::size_t clusters = r.list.clusters.size();
  VecInt conserved(clusters, 0);
  std::vector<long long> support(clusters, 0);
  for (const GraphEdge& e : r.graph.edges) {
    if (e.support < kConservedSupport) continue;
    for (const int c : {e.a, e.b}) {
      ++conserved[static_cast<std::size_t>(c)];
      support[static_cast<std::size_t>(c)] += e.support;
      if (e.a == e.b) break;  // a loop once
    }
  }
  VecInt chosen;
  for (std::size_t c = 0; c < clusters; ++c)
    if (conserved[c] > 0 && clusterKept(r, c)) chosen.push_back(static_cast<int>(c));
  std::stable_sort(chosen.begin(), chosen.end(), [&](int x, int y) {
    const std::size_t i = static_cast<std::size_t>(x), j = static_cast<std::size_t>(y);
    return conserved[i] != conserved[j] ? conserved[i] > conserved[j] : support[i] > support[j];
  });
  if (chosen.size() > static_cast<std::size_t>(count))
    chosen.resize(static_cast<std::size_t>(count));
  return chosen;
}

std::string drawGraphFigure(const Evaluation& r, int count, const std::string& file) {
  checkXmlIdentifiers(r);
  const VecInt chosen = chooseFigureClusters(r, count);
  agseterr(AGERR);  // layout warnings (overlaps removed, ...) are no news to the user

  GraphvizSession gv;
  gv.graph = agopen(const_cast<char*>("alignment"), Agundirected, nullptr);
  setGraphStyle(gv.graph, figureTitle(r, chosen, count));
  const std::vector<Agnode_t*> nodeOf = addClusterNodes(r, chosen, gv.graph);
  const std::vector<std::size_t> drawn = edgesToDraw(r, nodeOf);
  set(gv.graph, "splines", drawn.size() <= kCurvedEdges ? "true" : "false");
  addSupportEdges(r, drawn, nodeOf, gv.graph);
  return renderSvg(gv, file);
}
