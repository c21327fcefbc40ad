#include "eval/json_report.h"

#include <cmath>
#include <cstdio>

#include "common/version.h"

namespace {

std::string quoted(const std::string& text) {
  std::string s = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += ch;
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      s += buf;
    } else {
      s += ch;
    }
  }
  return s + "\"";
}

std::string number(double value) {
  if (std::isnan(value)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

std::string number(long long value) { return std::to_string(value); }
std::string number(int value) { return std::to_string(value); }

std::string stringList(const VecStr& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + quoted(items[i]);
  return s + "]";
}

std::string intList(const VecInt& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + number(items[i]);
  return s + "]";
}

// Builds one object member by member.
struct Object {
  std::string text = "{";
  std::string indent;
  bool first = true;
  explicit Object(int depth) : indent(static_cast<std::size_t>(2 * depth), ' ') {}
  void add(const std::string& key, const std::string& value) {
    text += (first ? "\n" : ",\n") + indent + "  " + quoted(key) + ": " + value;
    first = false;
  }
  std::string close() { return text + (first ? "}" : "\n" + indent + "}"); }
};

std::string finding(int total, const VecStr& examples) {
  Object o(1);
  o.add("count", number(total));
  o.add("first", stringList(examples));
  return o.close();
}

std::string truthScore(const TruthScore& t, int depth) {
  Object o(depth);
  o.add("annotated_clusters", number(t.annotatedClusters));
  o.add("correct_clusters", number(t.correctClusters));
  o.add("SPE", number(specificityPercent(t)));
  o.add("CN", number(t.correctNodes));
  o.add("MNE", number(meanEntropy(t)));
  return o.close();
}

std::string longList(const std::vector<long long>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + number(items[i]);
  return s + "]";
}

// The alignment graph's size and what each species conserves.
std::string alignmentGraphObject(const Evaluation& r) {
  const ConservationStats& c = r.conservation;
  Object graph(1);
  graph.add("nodes", number(r.stats.clusters));
  graph.add("edges", number(c.edges));
  graph.add("edges_by_support", longList(c.edgesBySupport));
  graph.add("interactions_between_clustered_proteins", number(c.all.clustered));
  std::string bySpecies = "[";
  for (std::size_t k = 0; k < c.bySpecies.size(); ++k) {
    const ConservedCount& n = c.bySpecies[k];
    Object o(3);
    o.add("species", quoted(r.nodes.species[k]));
    o.add("interactions_between_clustered_proteins", number(n.clustered));
    o.add("conserved_interactions", number(n.conserved));
    o.add("conserved_interaction_share", number(conservedShare(n)));
    o.add("conserved_edges", number(n.conservedEdges));
    bySpecies += (k ? ", " : "") + o.close();
  }
  graph.add("by_species", bySpecies + "]");
  return graph.close();
}

// The similarity support over all and per species pair.
std::string similaritySupportObject(const Evaluation& r) {
  const SimilaritySupport& sim = r.similarity;
  Object support(1);
  support.add("pairs", number(sim.all.pairs));
  support.add("with_similarity", number(sim.all.withSimilarity));
  std::string byPair = "[";
  for (std::size_t k = 0; k < sim.bySpeciesPair.size(); ++k) {
    const PairSupport& p = sim.bySpeciesPair[k];
    Object o(3);
    o.add("species", stringList({r.nodes.species[static_cast<std::size_t>(p.species1)],
                                 r.nodes.species[static_cast<std::size_t>(p.species2)]}));
    o.add("pairs", number(p.pairs));
    o.add("with_similarity", number(p.withSimilarity));
    o.add("share", number(supportShare(p)));
    byPair += (k ? ", " : "") + o.close();
  }
  support.add("by_species_pair", byPair + "]");
  return support.close();
}

// The measures that need the data and no truth set; every key null without data.
void addDataMeasures(Object& top, const Evaluation& r) {
  const bool data = r.nodes.hasData;
  const ConservationStats& c = r.conservation;
  top.add("conserved_edges", data ? number(c.all.conservedEdges) : "null");
  top.add("conserved_interactions", data ? number(c.all.conserved) : "null");
  top.add("conserved_interaction_share", data ? number(conservedShare(c.all)) : "null");
  top.add("similarity_support", data ? number(supportShare(r.similarity.all)) : "null");
  top.add("alignment_graph", data ? alignmentGraphObject(r) : "null");
  top.add("similarity_support_detail", data ? similaritySupportObject(r) : "null");
}

// The comparison with --compare; every key null without it.
void addComparison(Object& top, const Evaluation& r) {
  const CompareStats& c = r.compare;
  const bool on = r.hasCompare;
  top.add("compare_file", on ? quoted(r.options.compareFile) : "null");
  top.add("compare_precision", on ? number(comparePrecision(c)) : "null");
  top.add("compare_recall", on ? number(compareRecall(c)) : "null");
  top.add("compare_f1", on ? number(compareF1(c)) : "null");
  top.add("adjusted_rand_index", on ? number(c.adjustedRand) : "null");
  if (!on) {
    top.add("compare", "null");
    return;
  }
  Object o(1);
  o.add("other_clusters", number(r.otherStats.clusters));
  o.add("proteins_in_both", number(c.inBoth));
  o.add("proteins_only_here", number(c.onlyHere));
  o.add("proteins_only_there", number(c.onlyThere));
  o.add("pairs_here", number(c.pairsHere));
  o.add("pairs_there", number(c.pairsThere));
  o.add("pairs_in_both", number(c.pairsBoth));
  top.add("compare", o.close());
}

// The file, its inputs and the headline figures.
void addHeadline(Object& top, const Evaluation& r) {
  const TruthStats& t = r.truthStats;
  top.add("version", quoted(versionText()));
  top.add("cluster_file", quoted(r.options.clusterFile));
  top.add("data_file", r.nodes.hasData ? quoted(r.options.dataFile) : "null");
  top.add("truth", r.hasTruth ? quoted(r.options.truthPath) : "null");
  top.add("clusters", number(r.stats.clusters));
  top.add("SPE", r.hasTruth ? number(specificityPercent(t.all)) : "null");
  top.add("CN", r.hasTruth ? number(t.all.correctNodes) : "null");
  top.add("MNE", r.hasTruth ? number(meanEntropy(t.all)) : "null");
  top.add("nodes_in_clusters", number(r.stats.distinctNodes));
}

// One bar of the size histogram: its clusters, by species held and scored.
std::string histogramBar(const Evaluation& r, std::size_t i) {
  const SizeRow& row = r.stats.sizes[i];
  Object bar(3);
  bar.add("size", number(row.size));
  bar.add("clusters", number(row.clusters));
  bar.add("by_species_held", r.nodes.hasData ? intList(row.bySpeciesHeld) : "null");
  if (r.hasTruth) {
    const SizeScore& sc = r.truthStats.bySize[i];  // the same sizes, in the same order
    bar.add("annotated_clusters", number(sc.annotated));
    bar.add("correct_clusters", number(sc.correct));
    bar.add("SPE", number(sc.annotated ? 100.0 * sc.correct / sc.annotated : NAN));
  }
  return bar.close();
}

std::string clusterSizeObject(const Evaluation& r) {
  const ClusterStats& s = r.stats;
  Object size(1);
  size.add("min", s.clusters ? number(s.minSize) : "null");
  size.add("mean", s.clusters ? number(s.meanSize) : "null");
  size.add("max", s.clusters ? number(s.maxSize) : "null");
  std::string histogram = "[";
  for (std::size_t i = 0; i < s.sizes.size(); ++i)
    histogram += (i ? ", " : "") + histogramBar(r, i);
  size.add("histogram", histogram + "]");
  return size.close();
}

std::string coverageEntry(const std::string& name, long long n, long long c, int depth) {
  Object o(depth);
  o.add("species", quoted(name));
  o.add("nodes", number(n));
  o.add("covered", number(c));
  o.add("percent", number(n ? 100.0 * static_cast<double>(c) / static_cast<double>(n) : NAN));
  return o.close();
}

// The species, and how many of each species' nodes the clusters cover; null without data.
void addSpecies(Object& top, const Evaluation& r) {
  const ClusterStats& s = r.stats;
  const bool data = r.nodes.hasData;
  top.add("species", data ? stringList(r.nodes.species) : "null");
  top.add("clusters_by_species_held", data ? intList(s.bySpeciesHeld) : "null");
  top.add("clusters_with_repeated_species", data ? number(s.withRepeatedSpecies) : "null");
  if (!data) {
    top.add("coverage", "null");
    top.add("coverage_total", "null");
    return;
  }
  std::string coverage = "[";
  long long nodes = 0, covered = 0;
  for (std::size_t k = 0; k < r.nodes.species.size(); ++k) {
    coverage += (k ? ", " : "") +
                coverageEntry(r.nodes.species[k], s.speciesNodes[k], s.speciesCovered[k], 2);
    nodes += s.speciesNodes[k];
    covered += s.speciesCovered[k];
  }
  top.add("coverage", coverage + "]");
  top.add("coverage_total", coverageEntry("all", nodes, covered, 1));
}

// The scores against the known groups; null without them (pairs also need the data).
void addTruthScores(Object& top, const Evaluation& r) {
  const TruthStats& t = r.truthStats;
  const bool data = r.nodes.hasData;
  top.add("min_annotated", number(r.options.minAnnotated));
  const auto truthOnly = [&r](const std::string& value) { return r.hasTruth ? value : "null"; };
  top.add("annotated_nodes", truthOnly(number(r.truth.annotatedNodes)));
  top.add("annotated_nodes_in_clusters", truthOnly(number(t.annotatedInClusters)));
  top.add("all_clusters", truthOnly(truthScore(t.all, 1)));
  top.add("every_species", data ? truthOnly(truthScore(t.everySpecies, 1)) : "null");
  if (!data || !r.hasTruth) {
    top.add("pairs", "null");
    return;
  }
  Object pairs(1);
  pairs.add("sharing_a_cluster", number(t.pairs.predicted));
  pairs.add("sharing_a_cluster_and_a_group", number(t.pairs.truePredicted));
  pairs.add("sharing_a_group_in_the_data", number(t.pairs.trueInData));
  pairs.add("precision", number(pairPrecision(t.pairs)));
  pairs.add("recall", number(pairRecall(t.pairs)));
  pairs.add("F1", number(pairF1(t.pairs)));
  top.add("pairs", pairs.close());
}

// What the reading found odd, and the notes on skipped measures.
void addFindings(Object& top, const Evaluation& r) {
  const ClusterStats& s = r.stats;
  top.add("unknown_identifiers",
          r.nodes.hasData ? finding(s.unknownNodes, s.unknownExamples) : "null");
  top.add("identifiers_in_several_clusters", finding(s.inSeveralClusters, s.inSeveralExamples));
  top.add("repeats_within_a_line", finding(r.list.repeatsInLine, r.list.repeatInLineExamples));
  top.add("notes", stringList(evaluationNotes(r)));
}

}  // namespace

std::string formatJsonReport(const Evaluation& r) {
  Object top(0);
  addHeadline(top, r);
  top.add("cluster_size", clusterSizeObject(r));
  addSpecies(top, r);
  addTruthScores(top, r);
  addDataMeasures(top, r);
  addComparison(top, r);
  addFindings(top, r);
  return top.close() + "\n";
}
