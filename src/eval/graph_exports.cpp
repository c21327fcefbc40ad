/*
 * Builds the GraphML text of the alignment graph as one string. A fixed header declares every data
 * key, then one node element follows for each kept cluster and one edge element for each graph
 * edge whose two clusters are both kept. Node data comes from the cluster list, the node table and
 * the per-cluster evidence, with GO lines added only when the cluster has a best term. Edge data
 * comes from the graph's edge list and its flattened species ranges. Identifiers are checked
 * before any text is built.
 */
#include "eval/graph_exports.h"

#include <cmath>

#include "common/console.h"
#include "eval/cluster_exports.h"
#include "eval/xml_text.h"

namespace {

// The value goes in verbatim, so callers escape free text themselves. The six-space indent places
// the line inside a node or edge element.
std::string dataLine(const char* key, const std::string& value) {
  return std::string("      <data key=\"") + key + "\">" + value + "</data>\n";
}

// A number's data line, none when it is undefined (GraphML readers take a missing value).
std::string numberLine(const char* key, double value) {
  // Other values are written through formatReal. A NaN never reaches the output as text.
  return std::isnan(value) ? "" : dataLine(key, formatReal(value));
}

// The evidence of cluster c as data lines of its node.
std::string evidenceLines(const Evaluation& r, std::size_t c) {
  // Evidence is indexed by cluster number, so it needs an entry for every cluster that reaches
  // this point.
  const ClusterEvidence& e = r.evidence[c];
  std::string out = numberLine("linked_share", linkedShare(e)) +
                    numberLine("mean_similarity", e.meanLinkedScore) +
                    dataLine("conserved_edges", std::to_string(e.conservedEdges)) +
                    numberLine("mean_match", e.meanMatch) + numberLine("least_match", e.leastMatch);
  // The hasGo test comes first, so clusterTerms is never indexed when GO was not read. A negative
  // term means the cluster has no best term.
  if (!r.hasGo || r.go.clusterTerms[c].term < 0) return out;
  const GoClusterTerm& t = r.go.clusterTerms[c];
  // The check above leaves t.term at zero or more, so the cast keeps its value.
  const std::size_t term = static_cast<std::size_t>(t.term);
  return out + dataLine("go_term", r.ontology.ids[term]) +
         dataLine("go_name", xmlEscaped(r.ontology.names[term])) +
         dataLine("go_members", std::to_string(t.carriers)) + numberLine("go_p", t.p) +
         numberLine("go_q", t.q);
}

}  // namespace

std::string formatGraphMl(const Evaluation& r) {
  // The check runs first, so a run stops on a bad identifier before any of the document is built.
  checkXmlIdentifiers(r);
  // Every key is declared once here, even those that some nodes leave out: the NaN values, names,
  // and the GO lines.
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
      "  <key id=\"names\" for=\"node\" attr.name=\"names\" attr.type=\"string\"/>\n"
      "  <key id=\"linked_share\" for=\"node\" attr.name=\"linked_share\" attr.type=\"double\"/>\n"
      "  <key id=\"mean_similarity\" for=\"node\" attr.name=\"mean_similarity\" "
      "attr.type=\"double\"/>\n"
      "  <key id=\"conserved_edges\" for=\"node\" attr.name=\"conserved_edges\" "
      "attr.type=\"int\"/>\n"
      "  <key id=\"mean_match\" for=\"node\" attr.name=\"mean_match\" attr.type=\"double\"/>\n"
      "  <key id=\"least_match\" for=\"node\" attr.name=\"least_match\" attr.type=\"double\"/>\n"
      "  <key id=\"go_term\" for=\"node\" attr.name=\"go_term\" attr.type=\"string\"/>\n"
      "  <key id=\"go_name\" for=\"node\" attr.name=\"go_name\" attr.type=\"string\"/>\n"
      "  <key id=\"go_members\" for=\"node\" attr.name=\"go_members\" attr.type=\"int\"/>\n"
      "  <key id=\"go_p\" for=\"node\" attr.name=\"go_p\" attr.type=\"double\"/>\n"
      "  <key id=\"go_q\" for=\"node\" attr.name=\"go_q\" attr.type=\"double\"/>\n"
      "  <key id=\"support\" for=\"edge\" attr.name=\"support\" attr.type=\"int\"/>\n"
      "  <key id=\"species\" for=\"edge\" attr.name=\"species\" attr.type=\"string\"/>\n"
      "  <key id=\"interactions\" for=\"edge\" attr.name=\"interactions\" attr.type=\"int\"/>\n"
      "  <graph id=\"alignment\" edgedefault=\"undirected\">\n";
  // speciesHeld fills this vector with per-species counts. One vector serves every cluster.
  VecInt scratch;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    // Dropped clusters keep their numbers, so node ids follow the cluster file with gaps: if
    // cluster 2 is dropped, the nodes are c1, c3, ...
    if (!clusterKept(r, c)) continue;
    const VecInt& cluster = r.list.clusters[c];
    std::string members, names;
    bool named = false;
    // Entries are joined by single spaces; the empty test keeps a space from leading the list.
    for (int n : cluster) {
      members +=
          (members.empty() ? "" : " ") + xmlEscaped(r.nodes.ids[static_cast<std::size_t>(n)]);
      // A member without a readable name is shown by its identifier.
      const std::string& name = memberName(r.names, n);
      // The names line is written only if at least one member has a name.
      named = named || !name.empty();
      // The identifier stands in both for a missing name and for a name that is not XML text. This
      // keeps names one-for-one with members: members "P1 P2" with only P2 named "abc" give names
      // "P1 abc".
      names +=
          (names.empty() ? "" : " ") + xmlEscaped(name.empty() || !isXmlText(name)
                                                      ? r.nodes.ids[static_cast<std::size_t>(n)]
                                                      : name);
    }
    // Node ids are 1-based cluster numbers, matching the "c" ids that edges refer to.
    out += "    <node id=\"c" + std::to_string(c + 1) + "\">\n";
    out += dataLine("size", std::to_string(cluster.size()));
    out += dataLine("species_count", std::to_string(speciesHeld(r.nodes, cluster, scratch)));
    // lines[c] is the cluster's line in the cluster file.
    out += dataLine("line", std::to_string(r.list.lines[c]));
    out += dataLine("members", members);
    if (named) out += dataLine("names", names);
    out += evidenceLines(r, c);
    out += "    </node>\n";
  }
  const AlignmentGraph& g = r.graph;
  // An edge is written only when both of its clusters were written as nodes, so no edge names a
  // missing node.
  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    const GraphEdge& edge = g.edges[e];
    if (!clusterKept(r, static_cast<std::size_t>(edge.a)) ||
        !clusterKept(r, static_cast<std::size_t>(edge.b)))
      continue;
    std::string species;
    // speciesStart holds one offset more than there are edges, and edge e's species are
    // species[speciesStart[e]] up to, but not including, species[speciesStart[e+1]]. For example,
    // offsets {0,2,5} give edge 0 the entries 0 and 1, and edge 1 the entries 2, 3 and 4.
    for (std::size_t k = g.speciesStart[e]; k < g.speciesStart[e + 1]; ++k)
      species += (species.empty() ? "" : " ") +
                 xmlEscaped(r.nodes.species[static_cast<std::size_t>(g.species[k])]);
    // A loop has a equal to b, so source and target name the same node.
    out += "    <edge source=\"c" + std::to_string(edge.a + 1) + "\" target=\"c" +
           std::to_string(edge.b + 1) + "\">\n";
    out += dataLine("support", std::to_string(edge.support));
    out += dataLine("species", species);
    out += dataLine("interactions", std::to_string(edge.interactions));
    out += "    </edge>\n";
  }
  // Closes the graph and graphml elements that the header opened.
  out += "  </graph>\n</graphml>\n";
  return out;
}
