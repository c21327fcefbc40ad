/*
 * Turns an Evaluation into three export texts: a table with one line per protein, a table with one
 * line per cluster and a column per species, and an OrthoXML document. Both table builders walk
 * the clusters in file order, skip those clusterKept rejects, write cluster number c + 1 and end
 * each line with clusterEvidenceCells, so both share one column layout under kEvidenceHeader.
 * formatOrthoXml first checks every identifier and species name, then makes two passes: one
 * gathers the proteins of written groups per species and gives them gene ids, the next writes
 * groups whose geneRefs point at those ids. Each text is returned whole, so a failing check stops
 * before any output.
 */
#include "eval/cluster_exports.h"

#include <cmath>
#include <cstdio>

#include "common/console.h"
#include "common/fail.h"
#include "eval/xml_text.h"

namespace {

constexpr const char* kProteinSeparator = ", ";
constexpr const char* kEvidenceHeader =
    "size\tspecies_count\tlinked_share\tmean_similarity\tconserved_edges\tmean_match\t"
    "least_match\tgo_term\tgo_aspect\tgo_name\tgo_members\tgo_annotated\tgo_p\tgo_q";
constexpr const char* kNoGroup =
    "no cluster the export writes holds two proteins, and an OrthoXML document needs at least "
    "one group of two or more";

// A number of a table cell: empty when undefined.
std::string cell(double value) { return std::isnan(value) ? "" : formatReal(value); }

// An xs:decimal (no exponent) with six decimals.
std::string decimal(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", value);
  return buf;
}

const std::string& speciesName(const Evaluation& r, int node) {
  return r.nodes
      .species[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(node)])];
}

std::string lineOf(const Evaluation& r, std::size_t c) {
  // `lines` maps a cluster index to its line in the cluster file, so a message names the line the
  // user can look up.
  return "line " + std::to_string(r.list.lines[c]);
}

}  // namespace

std::string clusterEvidenceCells(const Evaluation& r, std::size_t c) {
  const ClusterEvidence& e = r.evidence[c];
  std::string out = std::to_string(e.size) + '\t' + std::to_string(e.speciesHeld) + '\t' +
                    cell(linkedShare(e)) + '\t' + cell(e.meanLinkedScore) + '\t' +
                    std::to_string(e.conservedEdges) + '\t' + cell(e.meanMatch) + '\t' +
                    cell(e.leastMatch);
  // Without GO results, or without a best term for this cluster, seven empty cells keep the line
  // at the header's 14 evidence columns.
  if (!r.hasGo || r.go.clusterTerms[c].term < 0) return out + "\t\t\t\t\t\t\t";
  const GoClusterTerm& t = r.go.clusterTerms[c];
  const std::size_t term = static_cast<std::size_t>(t.term);
  // The term index selects id, aspect and name from the ontology's parallel arrays.
  return out + '\t' + r.ontology.ids[term] + '\t' + aspectName(r.ontology.aspect[term]) + '\t' +
         r.ontology.names[term] + '\t' + std::to_string(t.carriers) + '\t' +
         std::to_string(t.annotated) + '\t' + cell(t.p) + '\t' + cell(t.q);
}

std::string formatClusterTable(const Evaluation& r) {
  std::string out = std::string("cluster\tspecies\tprotein\tname\t") + kEvidenceHeader + "\n";
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    if (!clusterKept(r, c)) continue;
    const std::string number = std::to_string(c + 1);
    // Built once per cluster and repeated on each member's line.
    const std::string evidence = clusterEvidenceCells(r, c);
    for (int n : r.list.clusters[c])
      out += number + '\t' + speciesName(r, n) + '\t' + r.nodes.ids[static_cast<std::size_t>(n)] +
             '\t' + memberName(r.names, n) + '\t' + evidence + '\n';
  }
  return out;
}

std::string formatGroupTable(const Evaluation& r) {
  std::string out = "cluster";
  for (const std::string& name : r.nodes.species) out += '\t' + name;
  out += std::string("\t") + kEvidenceHeader + '\n';
  VecStr cells;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    if (!clusterKept(r, c)) continue;
    // Reset for each cluster: one cell per species, in the data's species order like the header.
    cells.assign(r.nodes.species.size(), std::string());
    for (int n : r.list.clusters[c]) {
      const std::string& id = r.nodes.ids[static_cast<std::size_t>(n)];
      // Inside a cell a comma would read like kProteinSeparator, so such an identifier stops the
      // export.
      if (id.find(',') != std::string::npos)
        failInput(r.options.clusterFile,
                  lineOf(r, c) + ": identifier '" + id +
                      "' holds a comma, which --groups puts between the proteins of a cell");
      std::string& cell =
          cells[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(n)])];
      // Proteins of one species join in cluster order: A then B gives "A, B".
      cell += (cell.empty() ? "" : kProteinSeparator) + id;
    }
    out += std::to_string(c + 1);
    for (const std::string& proteins : cells) out += '\t' + proteins;
    out += '\t' + clusterEvidenceCells(r, c) + '\n';
  }
  return out;
}

void checkXmlIdentifiers(const Evaluation& r) {
  for (const std::string& name : r.nodes.species)
    if (!isXmlText(name))
      failInput(r.options.dataFile,
                "species name '" + name + "' is no UTF-8 text that XML can hold");
  // Every cluster is checked, including those the selection drops.
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c)
    for (int n : r.list.clusters[c])
      if (!isXmlText(r.nodes.ids[static_cast<std::size_t>(n)]))
        failInput(r.options.clusterFile, lineOf(r, c) + ": identifier '" +
                                             r.nodes.ids[static_cast<std::size_t>(n)] +
                                             "' is no UTF-8 text that XML can hold");
}

int singleProteinClusters(const Evaluation& r) {
  int single = 0;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c)
    if (clusterKept(r, c) && r.list.clusters[c].size() < 2) ++single;
  return single;
}

namespace {

// The scores of a group that are defined, as <score> elements.
std::string groupScores(const ClusterEvidence& e) {
  std::string out;
  const std::pair<const char*, double> scores[] = {{"linked_share", linkedShare(e)},
                                                   {"mean_similarity", e.meanLinkedScore},
                                                   {"mean_match", e.meanMatch},
                                                   {"least_match", e.leastMatch}};
  for (const auto& score : scores)
    if (!std::isnan(score.second))
      out += "      <score id=\"" + std::string(score.first) + "\" value=\"" +
             decimal(score.second) + "\"/>\n";
  return out;
}

std::string property(const std::string& name, const std::string& value) {
  return "      <property name=\"" + name + "\" value=\"" + xmlEscaped(value) + "\"/>\n";
}

// The evidence of cluster c that is no number of a score: its size, species, conserved edges and
// best GO term.
std::string groupProperties(const Evaluation& r, std::size_t c) {
  const ClusterEvidence& e = r.evidence[c];
  std::string out = property("size", std::to_string(e.size)) +
                    property("species_count", std::to_string(e.speciesHeld)) +
                    property("conserved_edges", std::to_string(e.conservedEdges));
  // Without a best GO term only size, species count and conserved edges are written.
  if (!r.hasGo || r.go.clusterTerms[c].term < 0) return out;
  const GoClusterTerm& t = r.go.clusterTerms[c];
  const std::size_t term = static_cast<std::size_t>(t.term);
  return out + property("go_term", r.ontology.ids[term]) +
         property("go_aspect", aspectName(r.ontology.aspect[term])) +
         property("go_name", r.ontology.names[term]) +
         property("go_members", std::to_string(t.carriers) + " of " + std::to_string(t.annotated)) +
         property("go_p", formatReal(t.p)) + property("go_q", formatReal(t.q));
}

constexpr const char* kScoreDefinitions =
    "  <scores>\n"
    "    <scoreDef id=\"linked_share\" desc=\"share of the pairs of proteins of different "
    "species that a similarity file links\"/>\n"
    "    <scoreDef id=\"mean_similarity\" desc=\"mean similarity score of the linked pairs, "
    "over the highest score of their species pair\"/>\n"
    "    <scoreDef id=\"mean_match\" desc=\"mean match score of the pairs of proteins of "
    "different species (0 where the match-score file lists none)\"/>\n"
    "    <scoreDef id=\"least_match\" desc=\"least match score of those pairs\"/>\n"
    "  </scores>\n";

}  // namespace

std::string formatOrthoXml(const Evaluation& r, const std::string& originVersion) {
  // Run first, so a bad identifier stops the export before any text is built.
  checkXmlIdentifiers(r);
  const std::size_t speciesCount = r.nodes.species.size();
  // Gene ids species by species, each protein once, in the order the written groups first
  // name it; a cluster of one protein is no group (a group holds two members or more).
  const auto written = [&r](std::size_t c) {
    return clusterKept(r, c) && r.list.clusters[c].size() >= 2;
  };
  // geneOf holds 0 for a protein not yet seen, -1 once collected, and later its gene id; a protein
  // in several written groups is collected once.
  VecInt geneOf(r.nodes.ids.size(), 0);
  VecVecInt genesOfSpecies(speciesCount);
  bool anyGroup = false;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    if (!written(c)) continue;
    anyGroup = true;
    for (int n : r.list.clusters[c])
      if (geneOf[static_cast<std::size_t>(n)] == 0) {
        geneOf[static_cast<std::size_t>(n)] = -1;
        genesOfSpecies[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(n)])]
            .push_back(n);
      }
  }
  // Without this the document would hold no group at all.
  if (!anyGroup) failInput(r.options.orthoxmlFile, kNoGroup);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<orthoXML xmlns=\"http://orthoXML.org/2011/\" version=\"" +
      r.options.xmlVersion + "\" origin=\"tandrel\" originVersion=\"" +
      xmlDescriptive(originVersion) + "\">\n";
  const int single = singleProteinClusters(r);
  out += "  <notes>Clusters of " + xmlDescriptive(r.options.clusterFile) +
         ", one orthologGroup per cluster of two or more proteins, numbered in the file's order" +
         (single > 0 ? " (" + std::to_string(single) + " clusters of one protein not written)"
                     : std::string()) +
         "</notes>\n";
  // Gene ids run 1, 2, ... across species in species order, so each is unique in the document; the
  // group pass later reads them from geneOf.
  int nextGene = 1;
  for (std::size_t s = 0; s < speciesCount; ++s) {
    if (genesOfSpecies[s].empty()) continue;
    // 0 stands for a taxon nobody named.
    const std::string& taxon = r.names.taxon[s];
    out += "  <species name=\"" + xmlEscaped(r.nodes.species[s]) + "\" NCBITaxId=\"" +
           (taxon.empty() ? "0" : taxon) + "\">\n";
    out += "    <database name=\"" + xmlDescriptive(r.names.database[s]) + "\" version=\"" +
           xmlDescriptive(r.names.databaseVersion[s]) + "\">\n      <genes>\n";
    for (int n : genesOfSpecies[s]) {
      geneOf[static_cast<std::size_t>(n)] = nextGene;
      const std::string& name = memberName(r.names, n);
      out += "        <gene id=\"" + std::to_string(nextGene++) + "\"" +
             (name.empty() || !isXmlText(name) ? "" : " geneId=\"" + xmlEscaped(name) + "\"") +
             " protId=\"" + xmlEscaped(r.nodes.ids[static_cast<std::size_t>(n)]) + "\"/>\n";
    }
    out += "      </genes>\n    </database>\n  </species>\n";
  }
  out += kScoreDefinitions;
  out += "  <groups>\n";
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    if (!written(c)) continue;
    // Group ids are cluster numbers, so gaps mark clusters dropped by the selection or holding one
    // protein.
    out += "    <orthologGroup id=\"" + std::to_string(c + 1) + "\">\n";
    out += groupScores(r.evidence[c]) + groupProperties(r, c);
    for (int n : r.list.clusters[c])
      out +=
          "      <geneRef id=\"" + std::to_string(geneOf[static_cast<std::size_t>(n)]) + "\"/>\n";
    out += "    </orthologGroup>\n";
  }
  out += "  </groups>\n</orthoXML>\n";
  return out;
}
