/*
 * Writes the evaluation as one JSON document, built by string concatenation. formatJsonReport
 * opens the top-level Object and has each add helper append its keys, so the order of the calls
 * fixes the order of the keys. Each section checks which inputs the run had (data, truth,
 * --compare, GO). Where an input is missing, the section writes null rather than leaving the key
 * out, so every report has the same top-level keys. Nested Objects take a depth that sets their
 * indentation, and undefined numbers (NaN) become null.
 */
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

// JSON has no NaN, so NaN is written as null. %.10g keeps ten significant digits: 1.0/3 gives
// 0.3333333333.
std::string number(double value) {
  if (std::isnan(value)) return "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

// The integer overloads print counts exactly, without going through %.10g.
std::string number(long long value) { return std::to_string(value); }
std::string number(int value) { return std::to_string(value); }

// The whole list stays on one line, with items separated by ", ".
std::string stringList(const VecStr& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + quoted(items[i]);
  return s + "]";
}

// Like stringList, but for ints, which are printed by number().
std::string intList(const VecInt& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + number(items[i]);
  return s + "]";
}

// Builds one object member by member.
struct Object {
  // text is the object so far. first records whether any member has been written yet; that decides
  // the separator and how close() ends the object.
  std::string text = "{";
  std::string indent;
  bool first = true;
  // Two spaces per depth. At depth 1 the members sit at four spaces and the closing brace at two.
  explicit Object(int depth) : indent(static_cast<std::size_t>(2 * depth), ' ') {}
  void add(const std::string& key, const std::string& value) {
    // Each member starts a new line, and a comma goes before every member except the first.
    text += (first ? "\n" : ",\n") + indent + "  " + quoted(key) + ": " + value;
    first = false;
  }
  // An object with no members closes as "{}" on one line.
  std::string close() { return text + (first ? "}" : "\n" + indent + "}"); }
};

// count and the example list are passed in separately and written as given.
std::string finding(int total, const VecStr& examples) {
  Object o(1);
  o.add("count", number(total));
  o.add("first", stringList(examples));
  return o.close();
}

// SPE and MNE are derived from the counts by helpers; CN is written as the raw count.
std::string truthScore(const TruthScore& t, int depth) {
  Object o(depth);
  o.add("annotated_clusters", number(t.annotatedClusters));
  o.add("correct_clusters", number(t.correctClusters));
  o.add("SPE", number(specificityPercent(t)));
  o.add("CN", number(t.correctNodes));
  o.add("MNE", number(meanEntropy(t)));
  return o.close();
}

// Used for 64-bit counts such as the edge counts by support.
std::string longList(const std::vector<long long>& items) {
  std::string s = "[";
  for (std::size_t i = 0; i < items.size(); ++i) s += (i ? ", " : "") + number(items[i]);
  return s + "]";
}

// The alignment graph's size and what each species conserves.
std::string alignmentGraphObject(const Evaluation& r) {
  // The graph's node count is the number of clusters, since each cluster is one node.
  const ConservationStats& c = r.conservation;
  Object graph(1);
  graph.add("nodes", number(r.stats.clusters));
  graph.add("edges", number(c.edges));
  graph.add("edges_by_support", longList(c.edgesBySupport));
  graph.add("interactions_between_clustered_proteins", number(c.all.clustered));
  // Object only builds objects, so the array is joined by hand. Entry k describes
  // r.nodes.species[k], and the entries are at depth 3 because they sit inside an array within a
  // depth-1 object.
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
    // The pair is written as a two-name list, looked up by species index.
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
  // Every measure in this section needs the data file, so hasData alone decides between the value
  // and null.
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
  // The compare scalars come first and are null without a comparison. The detailed compare object
  // is added last on both paths.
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
  // The other cluster file's count comes from its own statistics, otherStats.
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
  // The version comes first, so a reader can see which build wrote the report.
  top.add("version", quoted(versionText()));
  top.add("cluster_file", quoted(r.options.clusterFile));
  top.add("data_file", r.nodes.hasData ? quoted(r.options.dataFile) : "null");
  top.add("truth", r.hasTruth ? quoted(r.options.truthPath) : "null");
  top.add("clusters", number(r.stats.clusters));
  // The headline SPE, CN and MNE are the all-clusters truth scores, and are null without truth.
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
  // The histogram bar's count of clusters for each number of species held needs the data, and is
  // null without it.
  bar.add("by_species_held", r.nodes.hasData ? intList(row.bySpeciesHeld) : "null");
  if (r.hasTruth) {
    const SizeScore& sc = r.truthStats.bySize[i];  // the same sizes, in the same order
    bar.add("annotated_clusters", number(sc.annotated));
    bar.add("correct_clusters", number(sc.correct));
    // SPE here is the share of annotated clusters that are correct, as a percent: 3 correct of 4
    // annotated gives 75. With no annotated clusters the NaN becomes null.
    bar.add("SPE", number(sc.annotated ? 100.0 * sc.correct / sc.annotated : NAN));
  }
  return bar.close();
}

std::string clusterSizeObject(const Evaluation& r) {
  const ClusterStats& s = r.stats;
  Object size(1);
  // With no clusters, minimum, mean and maximum size are undefined and written as null.
  size.add("min", s.clusters ? number(s.minSize) : "null");
  size.add("mean", s.clusters ? number(s.meanSize) : "null");
  size.add("max", s.clusters ? number(s.maxSize) : "null");
  std::string histogram = "[";
  for (std::size_t i = 0; i < s.sizes.size(); ++i)
    histogram += (i ? ", " : "") + histogramBar(r, i);
  size.add("histogram", histogram + "]");
  return size.close();
}

// percent is covered over nodes times 100: 150 of 200 gives 75. With zero nodes the NaN is written
// as null.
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
  // The totals pool every species' nodes. Species with 1 of 2 and 90 of 100 covered give a total
  // of 91 of 102, about 89.2 percent, not the 70 that the mean of the two percents would give.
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
  // The argument is built before the check and then replaced by null when there is no truth set.
  const auto truthOnly = [&r](const std::string& value) { return r.hasTruth ? value : "null"; };
  top.add("annotated_nodes", truthOnly(number(r.truth.annotatedNodes)));
  top.add("annotated_nodes_in_clusters", truthOnly(number(t.annotatedInClusters)));
  top.add("all_clusters", truthOnly(truthScore(t.all, 1)));
  // The every-species score needs both the data and the truth set.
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

// These arrays are indexed by the measure and aspect-set positions of GoResult, so their order
// must match. kGoMeasures must not exceed four, and neither kAspectSets nor kAllAspects may exceed
// four.
constexpr const char* kMeasureKeys[] = {"consistency_all", "consistency_half", "coherence",
                                        "semantic_similarity"};
constexpr const char* kAspectKeys[] = {"BP", "MF", "CC", "all"};

std::string goFigures(const GoResult& go, int depth) {
  Object o(depth);
  o.add("clusters_too_large_to_score", number(go.observed.tooLarge));
  for (std::size_t a = 0; a < kAspectSets; ++a) {
    Object aspect(depth + 1);
    aspect.add("scored_clusters", number(go.observed.scored[a]));
    for (std::size_t m = 0; m < kGoMeasures; ++m) {
      const GoNull& null = go.null[m][a];
      Object measure(depth + 2);
      measure.add("value", number(go.observed.value[m][a]));
      // Without shuffles there is no null distribution, so every statistic taken from it is
      // written as null.
      const bool shuffled = go.shuffles > 0;
      measure.add("shuffled_mean", shuffled ? number(null.mean) : "null");
      measure.add("shuffled_sd", shuffled ? number(null.sd) : "null");
      measure.add("z", shuffled ? number(null.z) : "null");
      measure.add("p", shuffled ? number(null.p) : "null");
      // above_chance is also null when p is NaN, since there is nothing to compare.
      measure.add("above_chance",
                  shuffled && !std::isnan(null.p) ? (null.aboveChance ? "true" : "false") : "null");
      aspect.add(kMeasureKeys[m], measure.close());
    }
    o.add(kAspectKeys[a], aspect.close());
  }
  return o.close();
}

// counts must hold at least n values; n picks how many aspect keys are written.
std::string countsByAspect(const int* counts, std::size_t n, int depth) {
  Object o(depth);
  for (std::size_t a = 0; a < n; ++a) o.add(kAspectKeys[a], number(counts[a]));
  return o.close();
}

// The Gene Ontology section; null without --go-annotations and --go-ontology.
void addGo(Object& top, const Evaluation& r) {
  if (!r.hasGo) {
    top.add("go", "null");
    return;
  }
  const GoAnnotations& a = r.goAnnotations;
  const GoProfile& g = r.goProfile;
  Object go(1);
  go.add("ontology", quoted(r.options.goOntologyFile));
  // The term count is the number of primary ids, so alternative ids are not counted.
  go.add("ontology_terms", number(static_cast<long long>(r.ontology.ids.size())));
  go.add("annotation_files", stringList(a.files));
  go.add("evidence", quoted(describeGoEvidence(a.evidence)));
  go.add("identifier_column", quoted(describeGoIdColumn(a.idColumn)));
  Object lines(2);
  lines.add("all", number(a.lines));
  lines.add("used", number(a.used));
  lines.add("by_alternative_id", number(a.alternativeId));
  lines.add("not", number(a.negated));
  lines.add("other_evidence", number(a.otherEvidence));
  lines.add("obsolete_term", number(a.obsoleteTerm));
  lines.add("term_not_in_ontology", number(a.unknownTerm));
  lines.add("terms_not_in_ontology_first", stringList(a.unknownTermExamples));
  lines.add("no_protein", number(a.unmatched));
  lines.add("no_protein_first", stringList(a.unmatchedExamples));
  go.add("annotation_lines", lines.close());
  go.add("max_share", number(g.maxShare));
  // The general terms span kAllAspects entries, while the counted proteins span kAspectSets.
  go.add("general_terms_removed", countsByAspect(g.generalTerms.data(), kAllAspects, 2));
  go.add("annotated_proteins", countsByAspect(g.countedProteins.data(), kAspectSets, 2));
  std::string bySpecies = "[";
  // The row count follows clusteredBySpecies, so goNamedBySpecies and annotatedBySpecies must be
  // at least that long. Without data the species name is null.
  for (std::size_t s = 0; s < r.go.clusteredBySpecies.size(); ++s) {
    Object o(3);
    o.add("species", r.nodes.hasData ? quoted(r.nodes.species[s]) : "null");
    o.add("clustered", number(r.go.clusteredBySpecies[s]));
    o.add("named", number(r.goNamedBySpecies[s]));
    o.add("annotated", number(r.go.annotatedBySpecies[s]));
    bySpecies += (s ? ", " : "") + o.close();
  }
  go.add("annotation_by_species", bySpecies + "]");
  // Without data, species are unknown and 1 is written in place of the --go-species setting.
  go.add("min_species", number(r.nodes.hasData ? r.options.goSpecies : 1));
  go.add("shuffles", number(r.go.shuffles));
  go.add("seed", number(static_cast<long long>(r.options.goSeed)));
  go.add("measures", goFigures(r.go, 2));
  // The same figures are written for the --compare clusters when a comparison ran.
  go.add("compare_measures", r.hasCompare ? goFigures(r.otherGo, 2) : "null");
  top.add("go", go.close());
}

// The best GO term of cluster c, null without one.
std::string clusterTerm(const Evaluation& r, std::size_t c, int depth) {
  // As in the graph export, clusterTerms is indexed only when GO was read, and a negative term
  // means the cluster has none.
  if (!r.hasGo || r.go.clusterTerms[c].term < 0) return "null";
  const GoClusterTerm& t = r.go.clusterTerms[c];
  const std::size_t term = static_cast<std::size_t>(t.term);
  Object o(depth);
  o.add("id", quoted(r.ontology.ids[term]));
  o.add("name", quoted(r.ontology.names[term]));
  o.add("aspect", quoted(aspectName(r.ontology.aspect[term])));
  o.add("members", number(t.carriers));
  o.add("annotated_members", number(t.annotated));
  o.add("p", number(t.p));
  o.add("q", number(t.q));
  return o.close();
}

// Every cluster's evidence; null without data.
void addClusterEvidence(Object& top, const Evaluation& r) {
  top.add("kept_clusters", r.nodes.hasData ? number(r.keptClusters) : "null");
  if (!r.nodes.hasData) {
    top.add("cluster_evidence", "null");
    return;
  }
  std::string list = "[";
  // Entry c lines up with list.clusters[c] and list.lines[c].
  for (std::size_t c = 0; c < r.evidence.size(); ++c) {
    const ClusterEvidence& e = r.evidence[c];
    Object o(2);
    o.add("cluster", number(static_cast<long long>(c + 1)));
    o.add("line", number(r.list.lines[c]));
    o.add("size", number(e.size));
    VecStr species, names;
    VecInt perSpecies;
    // perSpecies receives per-species counts, so the species list follows the data file's species
    // order, not the order of the members.
    speciesHeld(r.nodes, r.list.clusters[c], perSpecies);
    for (std::size_t s = 0; s < perSpecies.size(); ++s)
      if (perSpecies[s] > 0) species.push_back(r.nodes.species[s]);
    o.add("species", stringList(species));
    std::string nameList = "[";
    for (std::size_t i = 0; i < r.list.clusters[c].size(); ++i) {
      // There is one entry per member in member order, and null stands for a member without a
      // name.
      const std::string& name = memberName(r.names, r.list.clusters[c][i]);
      nameList += (i ? ", " : "") + (name.empty() ? std::string("null") : quoted(name));
    }
    o.add("names", nameList + "]");
    o.add("cross_species_pairs", number(e.crossPairs));
    o.add("similarity_linked_pairs", number(e.linkedPairs));
    o.add("similarity_linked_share", number(linkedShare(e)));
    o.add("mean_normalized_similarity", number(e.meanLinkedScore));
    o.add("conserved_edges", number(e.conservedEdges));
    o.add("mean_match_score", number(e.meanMatch));
    o.add("least_match_score", number(e.leastMatch));
    o.add("kept", e.kept ? "true" : "false");
    o.add("go_term", clusterTerm(r, c, 3));
    list += (c ? ", " : "") + o.close();
  }
  top.add("cluster_evidence", list + "]");
}

// What the reading found odd, and the notes on skipped measures.
void addFindings(Object& top, const Evaluation& r) {
  top.add("warnings", stringList(r.warnings));
  const ClusterStats& s = r.stats;
  // Unknown identifiers can only be judged against the data, so this is null without it.
  top.add("unknown_identifiers",
          r.nodes.hasData ? finding(s.unknownNodes, s.unknownExamples) : "null");
  top.add("identifiers_in_several_clusters", finding(s.inSeveralClusters, s.inSeveralExamples));
  top.add("repeats_within_a_line", finding(r.list.repeatsInLine, r.list.repeatInLineExamples));
  top.add("notes", stringList(evaluationNotes(r)));
}

}  // namespace

// The order of these calls is the order of the keys in the output; the document ends with a
// newline.
std::string formatJsonReport(const Evaluation& r) {
  Object top(0);
  addHeadline(top, r);
  top.add("cluster_size", clusterSizeObject(r));
  addSpecies(top, r);
  addTruthScores(top, r);
  addDataMeasures(top, r);
  addComparison(top, r);
  addGo(top, r);
  addClusterEvidence(top, r);
  addFindings(top, r);
  return top.close() + "\n";
}
