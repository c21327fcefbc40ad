/*
 * Builds the default plain-text report of an Evaluation as one string. formatTextReport calls
 * block writers in a fixed order, and each one appends to the same `out` string. A block that
 * needs node data, truth groups, a second cluster file or Gene Ontology input is written only when
 * the evaluation has it. The shared helpers pad cells to fixed column widths and print NaN as "-".
 * Warnings and findings about identifiers come last, and only when at least one exists.
 */
#include "eval/text_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/console.h"
#include "eval/cluster_exports.h"

namespace {

// Printed wherever a value is undefined, that is NaN or a p value that does not exist.
constexpr const char* kUndefinedText = "-";
// Labels longer than this are not cut; they push their value further right.
constexpr int kLabelWidth = 30;

// Formats with a fixed number of decimals, so fixed(12.5, 2) gives "12.50". NaN gives "-" and
// never reaches snprintf.
std::string fixed(double value, int decimals) {
  if (std::isnan(value)) return kUndefinedText;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// Pads on the left so numbers line up on their right edge, so right("42", 6) gives "    42". Text
// as wide as the column or wider comes back unchanged, which shifts the rest of the line instead
// of truncating.
std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Pads on the right, for label and name columns; overlong text is kept whole, as in right.
std::string left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string count(long long value) { return std::to_string(value); }

// "label   value" lines of the summary blocks.
void addLine(std::string& out, const std::string& label, const std::string& value) {
  out += left(label, kLabelWidth) + " " + value + "\n";
}

// Prints the total, then the listed examples in parentheses, with ", ..." when the total exceeds
// them. For example, total 5 with {"a", "b"} gives "5 (a, b, ...)". With no examples it gives just
// "5".
std::string examples(int total, const VecStr& first) {
  std::string s = std::to_string(total);
  if (first.empty()) return s;
  s += " (";
  for (std::size_t i = 0; i < first.size(); ++i) s += (i ? ", " : "") + first[i];
  if (static_cast<std::size_t>(total) > first.size()) s += ", ...";
  return s + ")";
}

// The data and truth lines appear only when those inputs were read. The trailing blank line
// separates this block from the size block.
void addInputs(std::string& out, const Evaluation& r) {
  addLine(out, "Cluster file", r.options.clusterFile);
  if (r.nodes.hasData)
    addLine(out, "Data",
            r.options.dataFile + ": " + count(static_cast<long long>(r.nodes.species.size())) +
                " species, " + count(r.nodes.dataNodes) + " nodes");
  if (r.hasTruth)
    addLine(out, "Truth",
            r.options.truthPath + ": " + count(static_cast<long long>(r.truth.files.size())) +
                (r.truth.files.size() == 1 ? " file, " : " files, ") +
                count(r.truth.annotatedNodes) + " annotated nodes, " +
                count(static_cast<long long>(r.truth.groupNames.size())) + " groups");
  out += "\n";
}

// Writes the summary counts, then a table with one row per cluster size. The table is skipped when
// there are no clusters, because the min, mean and max sizes would mean nothing.
void addSizes(std::string& out, const Evaluation& r) {
  const ClusterStats& s = r.stats;
  addLine(out, "Clusters", count(s.clusters));
  addLine(out, "Nodes in clusters", count(s.distinctNodes));
  if (s.clusters > 0)
    addLine(
        out, "Cluster size",
        "min " + count(s.minSize) + ", mean " + fixed(s.meanSize, 2) + ", max " + count(s.maxSize));
  if (r.nodes.hasData) addLine(out, "Clusters with 2+ of a species", count(s.withRepeatedSpecies));
  if (s.clusters == 0) return;

  // One row per size: the clusters, split by the number of species they hold, and the scores.
  const bool split = r.nodes.hasData;
  // With data, the "0 sp" column is left out when no cluster holds zero species. Element 0 is read
  // here, so with data bySpeciesHeld must not be empty.
  const std::size_t firstHeld = split && s.bySpeciesHeld[0] == 0 ? 1 : 0;
  // Indexed by size so each size row can find its scores. operator[] adds a zeroed SizeScore for a
  // size with no entry, for example when there is no truth, so such rows print 0 and 0.
  std::map<int, SizeScore> scores;
  for (const SizeScore& row : r.truthStats.bySize) scores[row.size] = row;
  std::string head = split ? "\nClusters by size and by the number of species held (n sp)\n"
                           : "\nClusters by size\n";
  head += right("Size", 6) + right("Clusters", 10);
  if (split)
    for (std::size_t k = firstHeld; k < s.bySpeciesHeld.size(); ++k)
      head += right(count(static_cast<long long>(k)) + " sp", 7);
  if (r.hasTruth) head += right("Annotated", 11) + right("Correct", 9) + right("SPE %", 9);
  out += head + "\n";
  // One table row. Held counts start at firstHeld to match the header. SPE is correct over
  // annotated in percent, so 3 of 4 gives "75.00", and 0 annotated gives NaN, printed as "-".
  auto addRow = [&](const std::string& size, int clusters, const VecInt& held, int annotated,
                    int correct) {
    std::string line = right(size, 6) + right(count(clusters), 10);
    if (split)
      for (std::size_t k = firstHeld; k < held.size(); ++k) line += right(count(held[k]), 7);
    if (r.hasTruth)
      line += right(count(annotated), 11) + right(count(correct), 9) +
              right(fixed(annotated ? 100.0 * correct / annotated : NAN, 2), 9);
    out += line + "\n";
  };
  // Rows follow the order of s.sizes.
  for (const SizeRow& row : s.sizes) {
    const SizeScore& sc = scores[row.size];
    addRow(count(row.size), row.clusters, row.bySpeciesHeld, sc.annotated, sc.correct);
  }
  // The closing row takes the totals over all clusters rather than summing the rows above.
  addRow("all", s.clusters, s.bySpeciesHeld, r.truthStats.all.annotatedClusters,
         r.truthStats.all.correctClusters);
}

// Column width is at least 7, or one more than the longest species name. speciesNodes and
// speciesCovered are read at the same index as r.nodes.species.
void addCoverage(std::string& out, const Evaluation& r) {
  const ClusterStats& s = r.stats;
  std::size_t width = 7;
  for (const std::string& name : r.nodes.species) width = std::max(width, name.size() + 1);
  out += "\n" + left("Species", width) + right("Nodes", 9) + right("Covered", 9) +
         right("Percent", 9) + "\n";
  // Running sums for the Total row; its percent is covered over all nodes, not the mean of the
  // species percents.
  long long nodes = 0, covered = 0;
  auto addRow = [&](const std::string& name, long long n, long long c) {
    out += left(name, width) + right(count(n), 9) + right(count(c), 9) +
           right(fixed(n ? 100.0 * static_cast<double>(c) / static_cast<double>(n) : NAN, 2), 9) +
           "\n";
  };
  for (std::size_t k = 0; k < r.nodes.species.size(); ++k) {
    addRow(r.nodes.species[k], s.speciesNodes[k], s.speciesCovered[k]);
    nodes += s.speciesNodes[k];
    covered += s.speciesCovered[k];
  }
  addRow("Total", nodes, covered);
}

// The "Every species" column and the pair block need the species of the nodes, so both are written
// only with data.
void addScores(std::string& out, const Evaluation& r) {
  const TruthStats& t = r.truthStats;
  const bool every = r.nodes.hasData;
  out += "\nScores (a cluster is scored when it holds " + count(t.minAnnotated) +
         " or more annotated nodes)\n";
  auto addRow = [&](const std::string& label, const std::string& all, const std::string& ev) {
    out += left(label, kLabelWidth) + right(all, 14) + (every ? right(ev, 15) : "") + "\n";
  };
  addRow("", "All clusters", "Every species");
  addRow("Annotated clusters", count(t.all.annotatedClusters),
         count(t.everySpecies.annotatedClusters));
  addRow("Correct clusters", count(t.all.correctClusters), count(t.everySpecies.correctClusters));
  addRow("SPE (%)", fixed(specificityPercent(t.all), 2),
         fixed(specificityPercent(t.everySpecies), 2));
  addRow("CN", count(t.all.correctNodes), count(t.everySpecies.correctNodes));
  addRow("MNE", fixed(meanEntropy(t.all), 4), fixed(meanEntropy(t.everySpecies), 4));
  addLine(out, "Annotated nodes in clusters",
          count(t.annotatedInClusters) + " of " + count(r.truth.annotatedNodes));
  // Pair precision and recall exist only with data, since pairs of different species need each
  // node's species.
  if (!every) return;
  out += "\nPairs of annotated nodes of different species\n";
  addLine(out, "Sharing a cluster", count(t.pairs.predicted));
  addLine(out, "  of which sharing a group", count(t.pairs.truePredicted));
  addLine(out, "Sharing a group in the data", count(t.pairs.trueInData));
  addLine(out, "Precision", fixed(pairPrecision(t.pairs), 4));
  addLine(out, "Recall", fixed(pairRecall(t.pairs), 4));
  addLine(out, "F1", fixed(pairF1(t.pairs), 4));
}

// A share with four decimals; "-" when undefined.
std::string share(double value) { return fixed(value, 4); }

// Writes the alignment-graph edges by support, then per species the clustered interactions, the
// conserved ones and their share.
void addConservation(std::string& out, const Evaluation& r) {
  const ConservationStats& c = r.conservation;
  out +=
      "\nConserved interactions (alignment graph: a node per cluster, an edge where a species "
      "interacts\nbetween two clusters; its support is the number of such species)\n";
  std::string bySupport;
  // Index k is the support and index 0 is skipped. For example, {0, 5, 2} gives "1: 5, 2: 2".
  for (std::size_t k = 1; k < c.edgesBySupport.size(); ++k)
    bySupport +=
        (k > 1 ? ", " : "") + count(static_cast<long long>(k)) + ": " + count(c.edgesBySupport[k]);
  // The breakdown by support is shown only when there is at least one edge.
  addLine(out, "Edges", count(c.edges) + (c.edges ? " (by support " + bySupport + ")" : ""));
  addLine(out, "Conserved edges (support 2+)", count(c.all.conservedEdges));
  std::size_t width = 7;
  for (const std::string& name : r.nodes.species) width = std::max(width, name.size() + 1);
  out += left("Species", width) + right("Interactions", 14) + right("Conserved", 11) +
         right("Share", 8) + right("Conserved edges", 17) + "\n";
  auto addRow = [&](const std::string& name, const ConservedCount& n) {
    out += left(name, width) + right(count(n.clustered), 14) + right(count(n.conserved), 11) +
           right(share(conservedShare(n)), 8) + right(count(n.conservedEdges), 17) + "\n";
  };
  // bySpecies is read in the order of r.nodes.species, so it must not be longer than that list.
  for (std::size_t k = 0; k < c.bySpecies.size(); ++k) addRow(r.nodes.species[k], c.bySpecies[k]);
  addRow("Total", c.all);
  out += "(interactions between clustered proteins, and those on a conserved edge)\n";
}

// The name column fits "name1-name2": two extra characters, one for the hyphen and one so a space
// always follows. Its width is at least 12.
void addSimilarity(std::string& out, const Evaluation& r) {
  const SimilaritySupport& sim = r.similarity;
  out += "\nSimilarity support (pairs of proteins of different species in one cluster)\n";
  std::size_t width = 12;
  for (const PairSupport& p : sim.bySpeciesPair)
    width = std::max(width, r.nodes.species[static_cast<std::size_t>(p.species1)].size() +
                                r.nodes.species[static_cast<std::size_t>(p.species2)].size() + 2);
  out += left("Species pair", width) + right("Pairs", 10) + right("With similarity", 17) +
         right("Share", 8) + "\n";
  auto addRow = [&](const std::string& name, const PairSupport& p) {
    out += left(name, width) + right(count(p.pairs), 10) + right(count(p.withSimilarity), 17) +
           right(share(supportShare(p)), 8) + "\n";
  };
  // Species indices are cast to size_t for the lookup, so they must be valid, non-negative
  // positions in r.nodes.species.
  for (const PairSupport& p : sim.bySpeciesPair)
    addRow(r.nodes.species[static_cast<std::size_t>(p.species1)] + "-" +
               r.nodes.species[static_cast<std::size_t>(p.species2)],
           p);
  addRow("All", sim.all);
}

// Precision, recall, F1 and the adjusted Rand index all go through share, so an undefined one
// prints "-".
void addComparison(std::string& out, const Evaluation& r) {
  const CompareStats& c = r.compare;
  out += "\nCompared with " + r.options.compareFile + " (" + count(r.otherStats.clusters) +
         " clusters; a protein in several clusters counts in its first)\n";
  addLine(out, "Proteins clustered by both", count(c.inBoth));
  addLine(out, "  only here", count(c.onlyHere));
  addLine(out, "  only there", count(c.onlyThere));
  addLine(out, "Pairs joined here", count(c.pairsHere));
  addLine(out, "Pairs joined there", count(c.pairsThere));
  addLine(out, "Pairs joined in both", count(c.pairsBoth));
  addLine(out, "Precision", share(comparePrecision(c)));
  addLine(out, "Recall", share(compareRecall(c)));
  addLine(out, "F1", share(compareF1(c)));
  addLine(out, "Adjusted Rand index", share(c.adjustedRand));
}

// Indexed by the measure m in addGo. With four names, kGoMeasures must stay at four or fewer.
constexpr const char* kMeasureNames[] = {"Consistency (all)", "Consistency (half)", "Coherence",
                                         "Semantic similarity"};
constexpr const char* kAboveChance = "above chance";
constexpr const char* kNotAboveChance = "NOT above chance";

// The aspect-set index kAllAspects prints as "all". Any other index is taken as a single aspect
// and named by aspectName.
std::string aspectSetName(std::size_t a) {
  return a == kAllAspects ? "all" : aspectName(static_cast<int>(a));
}

// A NaN p gives "-" instead of a verdict. Otherwise aboveChance picks the wording.
std::string verdict(const GoNull& null) {
  if (std::isnan(null.p)) return kUndefinedText;
  return null.aboveChance ? kAboveChance : kNotAboveChance;
}

// Describes the GO inputs: the annotation lines used and dropped, the terms too general to count,
// and a per-species table of clustered, named and annotated proteins.
void addGoInputs(std::string& out, const Evaluation& r) {
  const GoAnnotations& a = r.goAnnotations;
  const GoProfile& g = r.goProfile;
  out += "\nGene Ontology (" + r.options.goOntologyFile + ": " +
         count(static_cast<long long>(r.ontology.ids.size())) +
         " terms; evidence counted: " + describeGoEvidence(a.evidence) + ")\n";
  std::string files;
  for (const std::string& f : a.files) files += (files.empty() ? "" : ", ") + f;
  addLine(out, "Annotation files",
          files + " (proteins named by " + describeGoIdColumn(a.idColumn) + ")");
  addLine(out, "Annotation lines",
          count(a.lines) + ", used " + count(a.used) + " (" + count(a.alternativeId) +
              " by an alternative id)");
  addLine(out, "  left out",
          count(a.negated) + " NOT, " + count(a.otherEvidence) + " other evidence, " +
              count(a.obsoleteTerm) + " obsolete term,");
  addLine(out, "",
          examples(static_cast<int>(a.unknownTerm), a.unknownTermExamples) +
              " term not in the ontology, " + count(a.unmatched) + " no protein of the " +
              (r.nodes.hasData ? "data" : "clusters"));
  addLine(out, "Terms counted", "with their ancestors over is_a and part_of, but the roots");
  // This local buffer hides the share() helper inside this function. %g drops trailing zeros, so a
  // maxShare of 0.05 prints "5%".
  char share[32];
  std::snprintf(share, sizeof share, "%g%%", 100.0 * g.maxShare);
  addLine(out, "Too general, not counted",
          "BP " + count(g.generalTerms[kProcess]) + ", MF " + count(g.generalTerms[kFunction]) +
              ", CC " + count(g.generalTerms[kComponent]) + " terms (carried by more than " +
              share + " of the annotated proteins)");
  addLine(out, "Annotated proteins of the " + std::string(r.nodes.hasData ? "data" : "clusters"),
          "BP " + count(g.countedProteins[kProcess]) + ", MF " +
              count(g.countedProteins[kFunction]) + ", CC " + count(g.countedProteins[kComponent]) +
              ", any " + count(g.countedProteins[kAllAspects]));

  std::size_t width = 8;
  for (const std::string& name : r.nodes.species) width = std::max(width, name.size() + 1);
  out += left("Species", width) + right("Clustered", 11) + right("Named", 9) +
         right("Annotated", 11) + right("Percent", 9) + "\n";
  long long clustered = 0, named = 0, annotated = 0;
  auto addRow = [&](const std::string& name, long long c, long long n, long long a2) {
    out += left(name, width) + right(count(c), 11) + right(count(n), 9) + right(count(a2), 11) +
           right(fixed(c ? 100.0 * static_cast<double>(a2) / static_cast<double>(c) : NAN, 2), 9) +
           "\n";
  };
  // Without data there is a single entry, labelled "All", and no Total row. goNamedBySpecies and
  // annotatedBySpecies are read at the same index as clusteredBySpecies.
  for (std::size_t s = 0; s < r.go.clusteredBySpecies.size(); ++s) {
    const std::string name = r.nodes.hasData ? r.nodes.species[s] : "All";
    addRow(name, r.go.clusteredBySpecies[s], r.goNamedBySpecies[s], r.go.annotatedBySpecies[s]);
    clustered += r.go.clusteredBySpecies[s];
    named += r.goNamedBySpecies[s];
    annotated += r.go.annotatedBySpecies[s];
  }
  if (r.nodes.hasData) addRow("Total", clustered, named, annotated);
  out += "(clustered proteins, those an annotation line names, those with a counted term)\n";
}

void addGo(std::string& out, const Evaluation& r) {
  addGoInputs(out, r);
  const GoResult& go = r.go;
  // Without data, species are unknown, so the required number of species shown is 1.
  const int species = r.nodes.hasData ? r.options.goSpecies : 1;
  out += "\nScored clusters hold 2+ proteins with a counted term of the aspect, of " +
         count(species) + "+ species\n";
  if (go.observed.tooLarge > 0)
    out += count(go.observed.tooLarge) + " clusters of more than " +
           count(static_cast<long long>(kMostScoredMembers)) +
           " proteins are not scored (their pairs would take too long)\n";
  // With zero shuffles there is no null model. The z, SD and p cells come out as whatever go.null
  // holds, and the verdict column is forced to "-".
  out += go.shuffles > 0 ? "Null model: " + count(go.shuffles) +
                               " shuffles of the clustered proteins keeping every cluster's size "
                               "and species, seed " +
                               std::to_string(r.options.goSeed) + "\n"
                         : std::string("Null model: none (--go-shuffles 0)\n");
  out += left("Measure", 20) + left("Aspect", 7) + right("Clusters", 9) + right("Value", 9) +
         right("Shuffled", 10) + right("SD", 9) + right("z", 9) + right("p", 8) + "  Verdict\n";
  // One row for each measure and aspect set, measures outermost. The value and the null statistics
  // come from the same [m][a] cell.
  for (std::size_t m = 0; m < kGoMeasures; ++m)
    for (std::size_t a = 0; a < kAspectSets; ++a) {
      const GoNull& null = go.null[m][a];
      out += left(kMeasureNames[m], 20) + left(aspectSetName(a), 7) +
             right(count(go.observed.scored[a]), 9) + right(fixed(go.observed.value[m][a], 4), 9) +
             right(fixed(null.mean, 4), 10) + right(fixed(null.sd, 4), 9) +
             right(fixed(null.z, 2), 9) + right(fixed(null.p, 4), 8) + "  " +
             (go.shuffles > 0 ? verdict(null) : kUndefinedText) + "\n";
    }
  out +=
      "(consistency: share of scored clusters whose annotated proteins all share a counted term, "
      "or at\n"
      "least half of them; coherence: mean pairwise Jaccard index of their counted terms; "
      "semantic\n"
      "similarity: mean pairwise best-match average of Resnik similarity; p: share of shuffles at "
      "or\n"
      "above the value, above chance at 0.05 or less)\n";
  // The side-by-side table needs the GO results of the second cluster file, so it is written only
  // when one was compared.
  if (!r.hasCompare) return;
  out += "\nGene Ontology side by side: here " + r.options.clusterFile + ", there " +
         r.options.compareFile + "\n";
  out += left("Measure", 20) + left("Aspect", 7) + right("Here", 9) + right("p", 8) +
         right("There", 9) + right("p", 8) + "\n";
  for (std::size_t m = 0; m < kGoMeasures; ++m)
    for (std::size_t a = 0; a < kAspectSets; ++a)
      out += left(kMeasureNames[m], 20) + left(aspectSetName(a), 7) +
             right(fixed(go.observed.value[m][a], 4), 9) + right(fixed(go.null[m][a].p, 4), 8) +
             right(fixed(r.otherGo.observed.value[m][a], 4), 9) +
             right(fixed(r.otherGo.null[m][a].p, 4), 8) + "\n";
}

// Reports which clusters the exports keep. The OrthoXML line appears only when an OrthoXML file is
// written and some clusters hold a single protein, since those are not counted as groups.
void addSelection(std::string& out, const Evaluation& r) {
  const EvalOptions& o = r.options;
  const int single = o.orthoxmlFile.empty() ? 0 : singleProteinClusters(r);
  if (single > 0) {
    out += "\n";
    addLine(out, "OrthoXML groups",
            count(r.keptClusters - single) + " (" + count(single) +
                " clusters of one protein are no group)");
  }
  // A negative keepLinked and a keepConserved of 0 both mean "no rule". With neither set there is
  // no selection to report.
  if (o.keepLinked < 0.0 && o.keepConserved == 0) return;
  std::string rule;
  if (o.keepLinked >= 0.0)
    rule = "similarity-linked share " + formatReal(o.keepLinked) + " or more";
  // With both rules set they are joined by a comma, for example "..., 2 or more conserved edges".
  if (o.keepConserved > 0)
    rule += (rule.empty() ? "" : ", ") + count(o.keepConserved) + " or more conserved edges";
  out += "\n";
  addLine(out, "Clusters the exports write",
          count(r.keptClusters) + " of " + count(r.stats.clusters) + " (" + rule + ")");
}

// Everything is gathered in `block` first, so the blank line before it is written only when there
// is something to report.
void addFindings(std::string& out, const Evaluation& r) {
  std::string block;
  for (const std::string& warning : r.warnings) block += "Warning: " + warning + "\n";
  if (r.stats.unknownNodes > 0)
    addLine(block, "Identifiers not in the data",
            examples(r.stats.unknownNodes, r.stats.unknownExamples));
  if (r.hasCompare && r.otherStats.unknownNodes > 0)
    addLine(block, "Not in the data, other file",
            examples(r.otherStats.unknownNodes, r.otherStats.unknownExamples));
  if (r.stats.inSeveralClusters > 0)
    addLine(block, "Identifiers in 2+ clusters",
            examples(r.stats.inSeveralClusters, r.stats.inSeveralExamples));
  if (r.list.repeatsInLine > 0)
    addLine(block, "Repeated on one line (dropped)",
            examples(r.list.repeatsInLine, r.list.repeatInLineExamples));
  for (const std::string& note : evaluationNotes(r)) block += "Note: " + note + "\n";
  if (!block.empty()) out += "\n" + block;
}

}  // namespace

// The blocks appear in this order. Coverage, conservation and similarity all read per-species
// data, so they are written only when node data was given. Selection and findings are always
// called, and each decides for itself whether to print.
std::string formatTextReport(const Evaluation& result) {
  std::string out;
  addInputs(out, result);
  addSizes(out, result);
  if (result.nodes.hasData) {
    addCoverage(out, result);
    addConservation(out, result);
    addSimilarity(out, result);
  }
  if (result.hasTruth) addScores(out, result);
  if (result.hasCompare) addComparison(out, result);
  if (result.hasGo) addGo(out, result);
  addSelection(out, result);
  addFindings(out, result);
  return out;
}
