#include "eval/cluster_exports.h"

#include "common/fail.h"
#include "eval/xml_text.h"

namespace {

constexpr const char* kProteinSeparator = ", ";

const std::string& speciesName(const Evaluation& r, int node) {
  return r.nodes
      .species[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(node)])];
}

std::string lineOf(const Evaluation& r, std::size_t c) {
  return "line " + std::to_string(r.list.lines[c]);
}

}  // namespace

std::string formatClusterTable(const Evaluation& r) {
  std::string out = "cluster\tspecies\tprotein\n";
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    const std::string number = std::to_string(c + 1);
    for (int n : r.list.clusters[c])
      out += number + '\t' + speciesName(r, n) + '\t' + r.nodes.ids[static_cast<std::size_t>(n)] +
             '\n';
  }
  return out;
}

std::string formatGroupTable(const Evaluation& r) {
  std::string out = "cluster";
  for (const std::string& name : r.nodes.species) out += '\t' + name;
  out += '\n';
  VecStr cells;
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    cells.assign(r.nodes.species.size(), std::string());
    for (int n : r.list.clusters[c]) {
      const std::string& id = r.nodes.ids[static_cast<std::size_t>(n)];
      if (id.find(',') != std::string::npos)
        failInput(r.options.clusterFile,
                  lineOf(r, c) + ": identifier '" + id +
                      "' holds a comma, which --groups puts between the proteins of a cell");
      std::string& cell =
          cells[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(n)])];
      cell += (cell.empty() ? "" : kProteinSeparator) + id;
    }
    out += std::to_string(c + 1);
    for (const std::string& cell : cells) out += '\t' + cell;
    out += '\n';
  }
  return out;
}

void checkXmlIdentifiers(const Evaluation& r) {
  for (const std::string& name : r.nodes.species)
    if (!isXmlText(name))
      failInput(r.options.dataFile,
                "species name '" + name + "' is no UTF-8 text that XML can hold");
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c)
    for (int n : r.list.clusters[c])
      if (!isXmlText(r.nodes.ids[static_cast<std::size_t>(n)]))
        failInput(r.options.clusterFile, lineOf(r, c) + ": identifier '" +
                                             r.nodes.ids[static_cast<std::size_t>(n)] +
                                             "' is no UTF-8 text that XML can hold");
}

std::string formatOrthoXml(const Evaluation& r, const std::string& originVersion) {
  checkXmlIdentifiers(r);
  const std::size_t speciesCount = r.nodes.species.size();
  // Gene ids species by species, each protein once, in the order the clusters first name it.
  VecInt geneOf(r.nodes.ids.size(), 0);
  VecVecInt genesOfSpecies(speciesCount);
  for (const VecInt& cluster : r.list.clusters)
    for (int n : cluster)
      if (geneOf[static_cast<std::size_t>(n)] == 0) {
        geneOf[static_cast<std::size_t>(n)] = -1;
        genesOfSpecies[static_cast<std::size_t>(r.nodes.speciesOf[static_cast<std::size_t>(n)])]
            .push_back(n);
      }
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<orthoXML xmlns=\"http://orthoXML.org/2011/\" version=\"0.3\" origin=\"tandrel\" "
      "originVersion=\"" +
      xmlDescriptive(originVersion) + "\">\n";
  out += "  <notes>Clusters of " + xmlDescriptive(r.options.clusterFile) +
         ", one orthologGroup per cluster, numbered in the file's order</notes>\n";
  int nextGene = 1;
  for (std::size_t s = 0; s < speciesCount; ++s) {
    if (genesOfSpecies[s].empty()) continue;
    // The data knows no taxonomy: 0 stands for an unknown taxon.
    out += "  <species name=\"" + xmlEscaped(r.nodes.species[s]) + "\" NCBITaxId=\"0\">\n";
    out += "    <database name=\"" + xmlDescriptive(r.options.dataFile) +
           "\" version=\"unknown\">\n      <genes>\n";
    for (int n : genesOfSpecies[s]) {
      geneOf[static_cast<std::size_t>(n)] = nextGene;
      out += "        <gene id=\"" + std::to_string(nextGene++) + "\" protId=\"" +
             xmlEscaped(r.nodes.ids[static_cast<std::size_t>(n)]) + "\"/>\n";
    }
    out += "      </genes>\n    </database>\n  </species>\n";
  }
  out += "  <groups>\n";
  for (std::size_t c = 0; c < r.list.clusters.size(); ++c) {
    out += "    <orthologGroup id=\"" + std::to_string(c + 1) + "\">\n";
    for (int n : r.list.clusters[c])
      out +=
          "      <geneRef id=\"" + std::to_string(geneOf[static_cast<std::size_t>(n)]) + "\"/>\n";
    out += "    </orthologGroup>\n";
  }
  out += "  </groups>\n</orthoXML>\n";
  return out;
}
