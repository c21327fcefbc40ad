#include "eval/graph_exports.h"

#include "eval/cluster_exports.h"
#include "eval/xml_text.h"

namespace {

std::string dataLine(const char* key, const std::string& value) {
  return std::string("      <data key=\"") + key + "\">" + value + "</data>\n";
}

}  // namespace

std::string formatGraphMl(const Evaluation& r) {
  checkXmlIdentifiers(r);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
      "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n"
      "  <key id=\"size\" for=\"node\" attr.name=\"size\" attr.type=\"int\"/>\n"
      "  <key id=\"species_count\" for=\"node\" attr.name=\"species_count\" attr.type=\"int\"/>\n"
      "  <key id=\"line\" for=\"node\" attr.name=\"line\" attr.type=\"int\"/>\n"
      "  <key id=\"members\" for=\"node\" attr.name=\"members\" attr.type=\"string\"/>\n"
      "  <key id=\"support\" for=\"edge\" attr.name=\"support\" attr.type=\"int\"/>\n"
      "  <key id=\"species\" for=\"edge\" attr.name=\"species\" attr.type=\"string\"/>\n"
      "  <key id=\"interactions\" for=\"edge\" attr.name=\"interactions\" attr.type=\"int\"/>\n"
      "  <graph id=\"alignment\" edgedefault=\"undirected\">\n";
  VecInt scratch;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    const VecInt& cluster = r.list.clusters[c];
    std::string members;
    for (int n : cluster)
      members +=
          (members.empty() ? "" : " ") + xmlEscaped(r.nodes.ids[static_cast<std::size_t>(n)]);
    out += "    <node id=\"c" + std::to_string(c + 1) + "\">\n";
    out += dataLine("size", std::to_string(cluster.size()));
    out += dataLine("species_count", std::to_string(speciesHeld(r.nodes, cluster, scratch)));
    out += dataLine("line", std::to_string(r.list.lines[c]));
    out += dataLine("members", members);
    out += "    </node>\n";
  }
  const AlignmentGraph& g = r.graph;
  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    const GraphEdge& edge = g.edges[e];
    std::string species;
    for (std::size_t k = g.speciesStart[e]; k < g.speciesStart[e + 1]; ++k)
      species += (species.empty() ? "" : " ") +
                 xmlEscaped(r.nodes.species[static_cast<std::size_t>(g.species[k])]);
    out += "    <edge source=\"c" + std::to_string(edge.a + 1) + "\" target=\"c" +
           std::to_string(edge.b + 1) + "\">\n";
    out += dataLine("support", std::to_string(edge.support));
    out += dataLine("species", species);
    out += dataLine("interactions", std::to_string(edge.interactions));
    out += "    </edge>\n";
  }
  out += "  </graph>\n</graphml>\n";
  return out;
}
